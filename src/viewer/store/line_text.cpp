/*
 * Turns the stored bytes of a manual line into readable characters, one byte at a time. A single
 * helper decides what a byte becomes, and both the bounded copy and the unbounded length count
 * loop over it, so the two cannot drift apart. The fragment table can be searched in either
 * direction, and no state is kept between calls.
 */
#include "viewer/store/line_text.h"

#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

// Entry b - 127 is the fragment of byte b. Byte 0x9C (the pound sign) stands for
// itself, so a compressed manual can still show it.
constexpr std::string_view kFragments[128] = {
    " the", " to",   "but ", "who",   " of",   " it",  " is",  " no",   // 127
    " do",  " not",  " in",  " he",   " a ",   " be",  " we",  " I ",   // 135
    " my ", "ought", "you",  " are",  " she",  " am",  " as",  " are",  // 143
    " has", " can",  " so",  "ities", "ation", "\x9C", "able", "ment",  // 151
    "ness", "ally",  "less", "ound",  "idge",  "oard", "abil", "ence",  // 159
    "ibil", "ead",   "ism",  "ise",   "ite",   "ate",  "ine",  "ent",   // 167
    "ion",  "age",   "ing",  "ity",   "ier",   "ies",  "ian",  "ive",   // 175
    "ous",  "ied",   "ers",  "ary",   "ize",   "ade",  "ith",  "ful",   // 183
    "nce",  "uce",   "ath",  "hip",   "ute",   "ght",  "way",  "oid",   // 191
    "ose",  "aph",   "ase",  "ist",   "ish",   "ide",  "ic",   "le",    // 199
    "on",   "re",    "ar",   "ve",    "er",    "an",   "ed",   "in",    // 207
    "al",   "es",    "ly",   "ed",    "en",    "ou",   "oo",   "ea",    // 215
    "ee",   "ll",    "ia",   "or",    "ss",    "ue",   "ne",   "me",    // 223
    "ie",   "ng",    "at",   "it",    "me",    "st",   "ow",   "om",    // 231
    "ch",   "te",    "nd",   "el",    "ke",    "ct",   "rs",   "ck",    // 239
    "us",   "is",    "il",   "ul",    "id",    "th",   "um",   "ge",    // 247
};

}  // namespace

std::string_view FragmentDictionary::text(unsigned char b) {
  if (!is_fragment_byte(b)) return {};
  return kFragments[b - kFirstByte];
}

int FragmentDictionary::byte_of(std::string_view text) {
  for (int i = 0; i < 128; ++i) {
    // Some fragments occur twice and the lowest byte wins: " are" belongs to both 146 and 150, and
    // the search gives 146.
    if (kFragments[i] == text) return kFirstByte + i;
  }
  return -1;
}

namespace {

constexpr std::string_view kTabBlanks = "        ";

// What one text byte becomes in fetched text; empty for a dropped code.
std::string_view piece_of(const char& c, bool fragments_on, bool keep_codes) {
  auto b = static_cast<unsigned char>(c);
  if (b == kTab) return kTabBlanks;
  if (fragments_on && FragmentDictionary::is_fragment_byte(b)) return FragmentDictionary::text(b);
  if (!keep_codes && is_markup_code(b)) return {};
  // The view points at the caller's own byte, which is why c comes in by reference; a by-value
  // copy would be gone once the function returns.
  return {&c, 1};
}

}  // namespace

std::size_t expand_line(std::string_view line, bool fragments_on, bool keep_codes,
                        char (&out)[kMaxLineText]) {
  std::size_t length = 0;
  for (const char& c : line) {
    for (char p : piece_of(c, fragments_on, keep_codes)) {
      // The limit is tested per character, so a piece can be split: a TAB met at length 250 adds
      // only 5 blanks. No terminating zero is written.
      if (length == kMaxLineText) return length;
      out[length++] = p;
    }
  }
  return length;
}

std::size_t expanded_length(std::string_view line, bool fragments_on) {
  std::size_t length = 0;
  // With fragments on, byte 127 followed by a TAB counts 4 + 8 = 12.
  for (const char& c : line) length += piece_of(c, fragments_on, true).size();
  return length;
}

}  // namespace tsc::viewer
