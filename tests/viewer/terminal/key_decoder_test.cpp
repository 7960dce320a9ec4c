// The terminal's keys as the PC keys the viewer acts on. Each table row is what
// the terminal library hands over for one key press and the PC key it must be.
#include "viewer/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tsc::viewer {
namespace {

Key ordinary(std::uint8_t c) {
  return Key{c, false};
}
Key extended(std::uint8_t c) {
  return Key{c, true};
}

std::vector<TermInput> chars(std::u32string_view text) {
  std::vector<TermInput> in;
  for (char32_t c : text) in.push_back(TermInput::character(c));
  return in;
}

// The key the terminal description calls `name`, as the back end finds it.
FunctionKey capability(std::string_view name) {
  for (const KeyCapability& cap : key_capabilities()) {
    if (cap.name == name) return cap.key;
  }
  ADD_FAILURE() << "no key capability " << name;
  return {};
}

std::string show(const std::optional<Key>& k) {
  if (!k) return "nothing";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s 0x%02X", k->extended ? "extended" : "ordinary", k->code);
  return buf;
}

// Decides the whole input as one key: nothing may be left over.
void expect_one_key(const std::vector<TermInput>& in, std::optional<Key> expected,
                    const std::string& what) {
  const Decoded d = decode_key(in, false);
  EXPECT_EQ(show(d.key), show(expected)) << what;
  EXPECT_EQ(d.consumed, in.size()) << what;
}

struct CapabilityCase {
  const char* name;
  Key expected;
};

TEST(KeyDecoder, KeysTheTerminalLibraryRecognisesByTheirDescriptionNames) {
  const CapabilityCase cases[] = {
      {"kcuu1", extended(0x48)},
      {"kcud1", extended(0x50)},
      {"kcub1", extended(0x4B)},
      {"kcuf1", extended(0x4D)},
      {"kpp", extended(0x49)},
      {"knp", extended(0x51)},
      {"khome", extended(0x47)},
      {"kend", extended(0x4F)},
      {"kich1", extended(0x52)},
      {"kdch1", extended(0x53)},
      {"kcbt", extended(0x0F)},
      {"kPRV5", extended(0x84)},
      {"kNXT5", extended(0x76)},
      {"kHOM5", extended(0x77)},
      {"kEND5", extended(0x75)},
      {"kLFT5", extended(0x73)},
      {"kRIT5", extended(0x74)},
      {"kf11", extended(0x85)},
      {"kf12", extended(0x86)},
      {"kf23", extended(0x87)},
      {"kf24", extended(0x88)},
      {"kf35", extended(0x89)},
      {"kf36", extended(0x8A)},
      {"kf59", extended(0x8B)},
      {"kf60", extended(0x8C)},
      // Shift leaves the cursor block as it is; Ctrl wins over Shift.
      {"kri", extended(0x48)},
      {"kLFT", extended(0x4B)},
      {"kNXT", extended(0x51)},
      {"kf37", extended(0x5E)},
      {"kf61", extended(0x68)},
      // Alt with the cursor block.
      {"kUP3", extended(0x98)},
      {"kDN5", extended(0x91)},
      {"kDC3", extended(0xA3)},
      // Backspace and the keypad's Enter are ordinary keys.
      {"kbs", ordinary(8)},
      {"kent", ordinary(13)},
      {"ka1", extended(0x47)},
  };
  for (const CapabilityCase& c : cases) {
    expect_one_key({TermInput::function(capability(c.name))}, c.expected, c.name);
  }
}

TEST(KeyDecoder, FunctionKeysOneToTenWithEachModifier) {
  // F13 and up are the modified F-keys: Shift, Ctrl, Ctrl+Shift, Alt.
  struct Row {
    int first_capability;
    std::uint8_t first_code;
  };
  const Row rows[] = {{1, 0x3B}, {13, 0x54}, {25, 0x5E}, {49, 0x68}};
  for (const Row& row : rows) {
    for (int n = 0; n < 10; ++n) {
      const std::string name = "kf" + std::to_string(row.first_capability + n);
      expect_one_key({TermInput::function(capability(name))},
                     extended(static_cast<std::uint8_t>(row.first_code + n)), name);
    }
  }
}

struct SequenceCase {
  std::u32string input;
  std::optional<Key> expected;
};

TEST(KeyDecoder, SequencesTheTerminalLibraryDidNotKnow) {
  const SequenceCase cases[] = {
      // xterm, with the modifier as second parameter (5 Ctrl, 2 Shift, 3 Alt).
      {U"\x1b[A", extended(0x48)},
      {U"\x1b[1;5A", extended(0x8D)},
      {U"\x1b[1;5D", extended(0x73)},
      {U"\x1b[1;5C", extended(0x74)},
      {U"\x1b[5;5~", extended(0x84)},
      {U"\x1b[6;5~", extended(0x76)},
      {U"\x1b[1;5H", extended(0x77)},
      {U"\x1b[1;5F", extended(0x75)},
      {U"\x1b[Z", extended(0x0F)},
      {U"\x1b[2~", extended(0x52)},
      {U"\x1b[3~", extended(0x53)},
      {U"\x1b[1~", extended(0x47)},
      {U"\x1b[4~", extended(0x4F)},
      {U"\x1b[H", extended(0x47)},
      {U"\x1b[F", extended(0x4F)},
      {U"\x1bOH", extended(0x47)},
      {U"\x1bOA", extended(0x48)},
      {U"\x1bOP", extended(0x3B)},
      {U"\x1bOS", extended(0x3E)},
      {U"\x1b[15~", extended(0x3F)},
      {U"\x1b[21~", extended(0x44)},
      {U"\x1b[23~", extended(0x85)},
      {U"\x1b[24~", extended(0x86)},
      {U"\x1b[1;2P", extended(0x54)},
      {U"\x1b[21;2~", extended(0x5D)},
      {U"\x1b[1;5P", extended(0x5E)},
      {U"\x1b[21;5~", extended(0x67)},
      {U"\x1b[1;3P", extended(0x68)},
      {U"\x1b[21;3~", extended(0x71)},
      {U"\x1b[23;2~", extended(0x87)},
      {U"\x1b[24;2~", extended(0x88)},
      {U"\x1b[23;5~", extended(0x89)},
      {U"\x1b[24;5~", extended(0x8A)},
      {U"\x1b[23;3~", extended(0x8B)},
      {U"\x1b[24;3~", extended(0x8C)},
      {U"\x1b[1;6P", extended(0x5E)},
      {U"\x1bO5P", extended(0x5E)},
      // The Linux console's F1..F5, rxvt's Ctrl keys, the keypad's Enter.
      {U"\x1b[[A", extended(0x3B)},
      {U"\x1b[[E", extended(0x3F)},
      {U"\x1b[5^", extended(0x84)},
      {U"\x1b[6^", extended(0x76)},
      {U"\x1bOd", extended(0x73)},
      {U"\x1bOM", ordinary(13)},
      // Not keys: a cursor position report, an unknown final byte, an
      // unknown number.
      {U"\x1b[12;40R", std::nullopt},
      {U"\x1b[1;5x", std::nullopt},
      {U"\x1b[99~", std::nullopt},
  };
  for (const SequenceCase& c : cases) {
    std::string what;
    for (char32_t ch : c.input) what += ch == 0x1b ? std::string("Esc") : std::string(1, char(ch));
    expect_one_key(chars(c.input), c.expected, what);
  }
}

TEST(KeyDecoder, AltCombinationsArriveAsEscThenTheKey) {
  const SequenceCase cases[] = {
      {U"\x1bq", extended(0x10)},
      {U"\x1bp", extended(0x19)},
      {U"\x1b"
       U"a",
       extended(0x1E)},
      {U"\x1bl", extended(0x26)},
      {U"\x1bz", extended(0x2C)},
      {U"\x1bm", extended(0x32)},
      {U"\x1b"
       U"c",
       extended(0x2E)},
      {U"\x1b"
       U"C",
       extended(0x2E)},
      {U"\x1b"
       U"1",
       extended(0x78)},
      {U"\x1b"
       U"9",
       extended(0x80)},
      {U"\x1b"
       U"0",
       extended(0x81)},
      {U"\x1b\x7f", extended(0x0E)},
  };
  for (const SequenceCase& c : cases) {
    expect_one_key(chars(c.input), c.expected, "Alt+" + std::string(1, char(c.input[1])));
  }
  // A terminal that sends Alt+Up as Esc before a key the library recognised.
  expect_one_key({TermInput::character(27), TermInput::function(capability("kcuu1"))},
                 extended(0x98), "Esc Up");
}

TEST(KeyDecoder, TypedCharactersAreTheirCodePage437Bytes) {
  const SequenceCase cases[] = {
      {U"a", ordinary('a')},
      {U"Q", ordinary('Q')},
      {U" ", ordinary(' ')},
      {U"\r", ordinary(13)},
      {U"\t", ordinary(9)},
      {U"\b", ordinary(8)},
      {U"\x7f", ordinary(8)},
      {U"\x01", ordinary(1)},
      {U"\x1a", ordinary(26)},
      {U"\x1b", ordinary(27)},
      {U"\u00e9", ordinary(0x82)},
      {U"\u00a7", ordinary(0x15)},
      {U"\u2591", ordinary(0xB0)},
      {U"\u00a3", ordinary(0x9C)},
      {U"\u03c0", ordinary(0xE3)},
      // No glyph on the PC: no key.
      {U"\u20ac", std::nullopt},
      {U"\U0001F600", std::nullopt},
      // Ctrl+Space, the PC's NUL key, comes as a pair.
      {std::u32string(1, U'\0'), extended(0x03)},
  };
  for (const SequenceCase& c : cases) {
    expect_one_key(chars(c.input), c.expected, "U+" + std::to_string(int(c.input[0])));
  }
}

TEST(KeyDecoder, AStartedSequenceWaitsForItsRestOnlyWhileMoreMayFollow) {
  const std::u32string starts[] = {U"\x1b", U"\x1b[", U"\x1b[1;5", U"\x1bO", U"\x1b[["};
  for (const std::u32string& s : starts) {
    EXPECT_EQ(decode_key(chars(s), true).consumed, 0u) << s.size();
    EXPECT_GE(decode_key(chars(s), false).consumed, 1u) << s.size();
  }
  // Decided with nothing more to come: Esc alone is Esc, "Esc [" is Alt+[,
  // "Esc O" Alt+O, a half sequence is dropped whole.
  expect_one_key(chars(U"\x1b"), ordinary(27), "Esc");
  expect_one_key(chars(U"\x1b["), extended(0x1A), "Esc [");
  expect_one_key(chars(U"\x1bO"), extended(0x18), "Esc O");
  expect_one_key(chars(U"\x1b[1;5"), std::nullopt, "Esc [1;5");
  EXPECT_EQ(decode_key({}, false).consumed, 0u);
}

TEST(KeyDecoder, OnlyTheFirstKeyIsTakenAndWhatFollowsIsLeft) {
  struct Case {
    std::u32string input;
    Key first;
    std::size_t consumed;
  };
  const Case cases[] = {
      {U"\x1b[Aq", extended(0x48), 3},
      // Esc with something that is no Alt key: the Esc alone, then that key.
      {U"\x1b\u00e9", ordinary(27), 1},
      {U"\x1b\x1b[A", ordinary(27), 1},
      {U"\x1b\r", extended(0x1C), 2},
      {U"qq", ordinary('q'), 1},
  };
  for (const Case& c : cases) {
    const Decoded d = decode_key(chars(c.input), true);
    EXPECT_EQ(show(d.key), show(c.first)) << c.input.size();
    EXPECT_EQ(d.consumed, c.consumed) << c.input.size();
  }
}

TEST(KeyDecoder, JunkAfterEscIsDroppedWithoutSwallowingTheNextKey) {
  // A recognised key in the middle of a sequence ends it; the key is kept.
  std::vector<TermInput> in = chars(U"\x1b[1;");
  in.push_back(TermInput::function(capability("knp")));
  Decoded d = decode_key(in, true);
  EXPECT_FALSE(d.key);
  EXPECT_EQ(d.consumed, 4u);
  d = decode_key(std::span(in).subspan(d.consumed), true);
  EXPECT_EQ(show(d.key), show(extended(0x51)));

  // An endless run of parameters is given up on, also while more may follow.
  const std::vector<TermInput> junk = chars(U"\x1b[" + std::u32string(200, U'7'));
  d = decode_key(junk, true);
  EXPECT_FALSE(d.key);
  EXPECT_GT(d.consumed, 0u);
  EXPECT_LT(d.consumed, junk.size());
}

}  // namespace
}  // namespace tsc::viewer
