// The fragment table, checked against its known shape: a slip in one entry
// shows as a wrong spot value, a wrong length or a new pair of equal entries.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "viewer/store/line_text.h"

namespace tsc::viewer {
namespace {

// Blanks at either end belong to an entry, so they are compared too: 127 is the four characters "
// the", and 142 is " I " with a blank on both sides.
TEST(FragmentDictionary, SpotEntriesOfEveryRow) {
  const std::pair<int, std::string> spots[] = {
      {127, " the"},  {134, " no"},   {135, " do"},  {142, " I "},  {143, " my "}, {144, "ought"},
      {154, "ities"}, {155, "ation"}, {157, "able"}, {158, "ment"}, {159, "ness"}, {166, "ence"},
      {167, "ibil"},  {174, "ent"},   {175, "ion"},  {182, "ive"},  {183, "ous"},  {190, "ful"},
      {191, "nce"},   {198, "oid"},   {199, "ose"},  {205, "ic"},   {206, "le"},   {207, "on"},
      {214, "in"},    {215, "al"},    {222, "ea"},   {223, "ee"},   {230, "me"},   {231, "ie"},
      {238, "om"},    {239, "ch"},    {246, "ck"},   {247, "us"},   {254, "ge"}};
  for (const auto& [b, text] : spots) {
    // The key stays an int so that a failure prints the byte as a number; only the lookup needs
    // the cast.
    EXPECT_EQ(FragmentDictionary::text(static_cast<unsigned char>(b)), text) << "byte " << b;
  }
}

TEST(FragmentDictionary, PoundSignStandsForItself) {
  // 0x9C is 156, inside the fragment range, so its entry has to be the byte itself for the
  // character to survive expansion.
  EXPECT_EQ(FragmentDictionary::text(0x9C), "\x9C");
}

TEST(FragmentDictionary, OnlyBytes127To254AreFragments) {
  EXPECT_EQ(FragmentDictionary::text(126), "");
  EXPECT_EQ(FragmentDictionary::text(255), "");
  EXPECT_FALSE(FragmentDictionary::is_fragment_byte(255));
  EXPECT_FALSE(FragmentDictionary::is_fragment_byte(126));
  for (int b = 127; b <= 254; ++b) {
    // An empty entry would make its byte vanish from a line; "ought" at 144 reaches the upper
    // limit of 5.
    std::size_t length = FragmentDictionary::text(static_cast<unsigned char>(b)).size();
    EXPECT_TRUE(length >= 1 && length <= 5) << "byte " << b << " has length " << length;
  }
}

TEST(FragmentDictionary, ExactlyThreePairsShareTheirText) {
  std::map<std::string, std::set<int>> bytes_of;
  for (int b = 127; b <= 254; ++b) {
    // Bytes with equal text gather under one key: 230 and 235 both give "me", which leaves the set
    // {230, 235}.
    bytes_of[std::string(FragmentDictionary::text(static_cast<unsigned char>(b)))].insert(b);
  }
  std::set<std::set<int>> shared;
  for (const auto& [text, bytes] : bytes_of) {
    if (bytes.size() > 1) shared.insert(bytes);
  }
  EXPECT_EQ(shared, (std::set<std::set<int>>{{146, 150}, {213, 218}, {230, 235}}));
  // Going from text to byte and back keeps the text but not always the byte: 150 also reads "
  // are", yet the lookup answers 146.
  EXPECT_EQ(FragmentDictionary::byte_of(" are"), 146);  // the first of a pair
  EXPECT_EQ(FragmentDictionary::byte_of("xyz"), -1);
}

}  // namespace
}  // namespace tsc::viewer
