// The terminal's keys as the PC keys the viewer acts on. Each table row is what
// the terminal sends for one key press and the PC key it must be; some rows go
// through the key sequences of real terminal descriptions.
#include "viewer/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/vt_model.h"
#include "viewer/terminal/terminfo_codes.h"

namespace tsc::viewer {
namespace {

Key ordinary(std::uint8_t c) {
  return Key{c, false};
}
Key extended(std::uint8_t c) {
  return Key{c, true};
}

std::span<const unsigned char> bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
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
void expect_one_key(std::string_view in, std::optional<Key> expected,
                    const TerminalKeys& terminal = {}) {
  const Decoded d = decode_key(bytes(in), false, terminal);
  EXPECT_EQ(show(d.key), show(expected)) << tsc::test::printable(in);
  EXPECT_EQ(d.consumed, in.size()) << tsc::test::printable(in);
}

// A terminal whose description gives the key of capability `name` a sequence
// of its own, one the common sequences do not have.
TerminalKeys describing(std::string_view name) {
  TerminalKeys t;
  t.sequences.push_back(KeySequence{"\x1b{" + std::string(name), capability(name)});
  return t;
}

struct CapabilityCase {
  const char* name;
  Key expected;
};

TEST(KeyDecoder, KeysOfTheTerminalsDescriptionByTheirNames) {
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
  };
  for (const CapabilityCase& c : cases) {
    expect_one_key("\x1b{" + std::string(c.name), c.expected, describing(c.name));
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
      expect_one_key("\x1b{" + name, extended(static_cast<std::uint8_t>(row.first_code + n)),
                     describing(name));
    }
  }
}

struct SequenceCase {
  std::string input;
  std::optional<Key> expected;
};

TEST(KeyDecoder, CommonSequencesWhateverTheDescriptionSays) {
  const SequenceCase cases[] = {
      // xterm, with the modifier as second parameter (5 Ctrl, 2 Shift, 3 Alt).
      {"\x1b[A", extended(0x48)},
      {"\x1b[1;5A", extended(0x8D)},
      {"\x1b[1;5D", extended(0x73)},
      {"\x1b[1;5C", extended(0x74)},
      {"\x1b[5;5~", extended(0x84)},
      {"\x1b[6;5~", extended(0x76)},
      {"\x1b[1;5H", extended(0x77)},
      {"\x1b[1;5F", extended(0x75)},
      {"\x1b[Z", extended(0x0F)},
      {"\x1b[2~", extended(0x52)},
      {"\x1b[3~", extended(0x53)},
      {"\x1b[1~", extended(0x47)},
      {"\x1b[4~", extended(0x4F)},
      {"\x1b[H", extended(0x47)},
      {"\x1b[F", extended(0x4F)},
      {"\x1bOH", extended(0x47)},
      {"\x1bOA", extended(0x48)},
      {"\x1bOP", extended(0x3B)},
      {"\x1bOS", extended(0x3E)},
      {"\x1b[15~", extended(0x3F)},
      {"\x1b[21~", extended(0x44)},
      {"\x1b[23~", extended(0x85)},
      {"\x1b[24~", extended(0x86)},
      {"\x1b[1;2P", extended(0x54)},
      {"\x1b[21;2~", extended(0x5D)},
      {"\x1b[1;5P", extended(0x5E)},
      {"\x1b[21;5~", extended(0x67)},
      {"\x1b[1;3P", extended(0x68)},
      {"\x1b[21;3~", extended(0x71)},
      {"\x1b[23;2~", extended(0x87)},
      {"\x1b[24;2~", extended(0x88)},
      {"\x1b[23;5~", extended(0x89)},
      {"\x1b[24;5~", extended(0x8A)},
      {"\x1b[23;3~", extended(0x8B)},
      {"\x1b[24;3~", extended(0x8C)},
      {"\x1b[1;6P", extended(0x5E)},
      {"\x1bO5P", extended(0x5E)},
      // The Linux console's F1..F5, rxvt's Ctrl keys, the keypad's Enter.
      {"\x1b[[A", extended(0x3B)},
      {"\x1b[[E", extended(0x3F)},
      {"\x1b[5^", extended(0x84)},
      {"\x1b[6^", extended(0x76)},
      {"\x1bOd", extended(0x73)},
      {"\x1bOM", ordinary(13)},
      // Not keys: a cursor position report, an unknown final byte, an
      // unknown number.
      {"\x1b[12;40R", std::nullopt},
      {"\x1b[1;5x", std::nullopt},
      {"\x1b[99~", std::nullopt},
  };
  for (const SequenceCase& c : cases) expect_one_key(c.input, c.expected);
}

TEST(KeyDecoder, AltCombinationsArriveAsEscThenTheKey) {
  const SequenceCase cases[] = {
      {"\x1bq", extended(0x10)},
      {"\x1bp", extended(0x19)},
      {"\x1b"
       "a",
       extended(0x1E)},
      {"\x1bl", extended(0x26)},
      {"\x1bz", extended(0x2C)},
      {"\x1bm", extended(0x32)},
      {"\x1b"
       "c",
       extended(0x2E)},
      {"\x1b"
       "C",
       extended(0x2E)},
      {"\x1b"
       "1",
       extended(0x78)},
      {"\x1b"
       "9",
       extended(0x80)},
      {"\x1b"
       "0",
       extended(0x81)},
      {"\x1b\x7f", extended(0x0E)},
  };
  for (const SequenceCase& c : cases) expect_one_key(c.input, c.expected);
  // A terminal that sends Alt+Up as Esc before the Up its description gives.
  TerminalKeys t;
  t.sequences.push_back(KeySequence{"\x1bOA", capability("kcuu1")});
  expect_one_key("\x1b\x1bOA", extended(0x98), t);
}

TEST(KeyDecoder, TypedCharactersAreTheirCodePage437Bytes) {
  const SequenceCase cases[] = {
      {"a", ordinary('a')},
      {"Q", ordinary('Q')},
      {" ", ordinary(' ')},
      {"\r", ordinary(13)},
      {"\t", ordinary(9)},
      {"\b", ordinary(8)},
      {"\x7f", ordinary(8)},
      {"\x01", ordinary(1)},
      {"\x1a", ordinary(26)},
      {"\x1b", ordinary(27)},
      {"\u00e9", ordinary(0x82)},
      {"\u00a7", ordinary(0x15)},
      {"\u2591", ordinary(0xB0)},
      {"\u00a3", ordinary(0x9C)},
      {"\u03c0", ordinary(0xE3)},
      // No glyph on the PC: no key.
      {"\u20ac", std::nullopt},
      {"\U0001F600", std::nullopt},
      // Ctrl+Space, the PC's NUL key, comes as a pair.
      {std::string(1, '\0'), extended(0x03)},
      // Alt with the meta bit, as xterm sends it: Alt+C is c with bit 7, which
      // UTF-8 carries as U+00E3, or a bare byte on a terminal that sends bytes.
      {"\u00e3", extended(0x2E)},
      {"\xe3", extended(0x2E)},
      {"\xf1", extended(0x10)},  // Alt+Q
      // A meta byte that is no Alt key is none.
      {"\x80", std::nullopt},
  };
  for (const SequenceCase& c : cases) expect_one_key(c.input, c.expected);
}

TEST(KeyDecoder, EightBitCharactersInTheLocalesCharacterSet) {
  // A Latin-1 terminal: the bytes are the first 256 code points.
  TerminalKeys latin1;
  latin1.utf8 = false;
  for (int b = 0x80; b <= 0xFF; ++b) latin1.high_bytes[b - 0x80] = static_cast<char32_t>(b);
  // A plain ASCII one: every byte from 0x80 up is a meta byte.
  TerminalKeys ascii;
  ascii.utf8 = false;
  struct Case {
    const TerminalKeys* terminal;
    std::string input;
    Key expected;
  };
  const Case cases[] = {
      {&latin1, "\xe9", ordinary(0x82)},  // e acute
      {&latin1, "\xe3", extended(0x2E)},  // a tilde: no such PC glyph, Alt+C
      {&ascii, "\xe3", extended(0x2E)},  {&ascii, "\xe9", extended(0x17)},  // Alt+I
      {&latin1, "q", ordinary('q')},
  };
  for (const Case& c : cases) expect_one_key(c.input, c.expected, *c.terminal);
}

TEST(KeyDecoder, AStartedSequenceWaitsForItsRestOnlyWhileMoreMayFollow) {
  const TerminalKeys none;
  const std::string starts[] = {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3", "\xe2\x96"};
  for (const std::string& s : starts) {
    EXPECT_EQ(decode_key(bytes(s), true, none).consumed, 0u) << tsc::test::printable(s);
    EXPECT_GE(decode_key(bytes(s), false, none).consumed, 1u) << tsc::test::printable(s);
  }
  // Decided with nothing more to come: Esc alone is Esc, "Esc [" is Alt+[,
  // "Esc O" Alt+O, a half sequence is dropped whole.
  expect_one_key("\x1b", ordinary(27));
  expect_one_key("\x1b[", extended(0x1A));
  expect_one_key("\x1bO", extended(0x18));
  expect_one_key("\x1b[1;5", std::nullopt);
  EXPECT_EQ(decode_key({}, false, none).consumed, 0u);
  // The start of a sequence of the description waits too.
  TerminalKeys t;
  t.sequences.push_back(KeySequence{"\x1b[[J", capability("kf5")});
  EXPECT_EQ(decode_key(bytes("\x1b[[J"), true, t).consumed, 4u);
}

TEST(KeyDecoder, OnlyTheFirstKeyIsTakenAndWhatFollowsIsLeft) {
  struct Case {
    std::string input;
    Key first;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"\x1b[Aq", extended(0x48), 3},
      // Esc with something that is no Alt key: the Esc alone, then that key.
      {"\x1b\u00e9", ordinary(27), 1},
      {"\x1b\x1b[A", ordinary(27), 1},
      {"\x1b\r", extended(0x1C), 2},
      {"qq", ordinary('q'), 1},
      {"\u00e9q", ordinary(0x82), 2},
  };
  for (const Case& c : cases) {
    const Decoded d = decode_key(bytes(c.input), true, {});
    EXPECT_EQ(show(d.key), show(c.first)) << tsc::test::printable(c.input);
    EXPECT_EQ(d.consumed, c.consumed) << tsc::test::printable(c.input);
  }
}

TEST(KeyDecoder, JunkAfterEscIsDroppedWithoutSwallowingTheNextKey) {
  // An Esc in the middle of a sequence ends it; the key it starts is kept.
  const std::string in = "\x1b[1;\x1b[6~";
  Decoded d = decode_key(bytes(in), true, {});
  EXPECT_FALSE(d.key);
  EXPECT_EQ(d.consumed, 4u);
  d = decode_key(bytes(in).subspan(d.consumed), true, {});
  EXPECT_EQ(show(d.key), show(extended(0x51)));

  // An endless run of parameters is given up on, also while more may follow.
  const std::string junk = "\x1b[" + std::string(200, '7');
  d = decode_key(bytes(junk), true, {});
  EXPECT_FALSE(d.key);
  EXPECT_GT(d.consumed, 0u);
  EXPECT_LT(d.consumed, junk.size());
}

// Keys that reached the viewer as nothing when a terminal library decoded
// them: the sequences of real descriptions, as those terminals send them.
TEST(KeyDecoder, KeysOfRealTerminalDescriptions) {
  struct Case {
    const char* term;
    std::string input;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      // The Linux console's Shift+Tab, which its description names kcbt2, and
      // the one it names kcbt.
      {"linux", "\x1b[Z", extended(0x0F)},
      {"linux", "\x1b\t", extended(0x0F)},
      {"linux", "\x1b[1~", extended(0x47)},
      {"linux", "\x1b[[A", extended(0x3B)},
      // Home and End, which these descriptions call Find and Select.
      {"vt220", "\x1b[1~", extended(0x47)},
      {"vt220", "\x1b[4~", extended(0x4F)},
      {"rxvt-unicode", "\x1b[1~", extended(0x47)},
      {"rxvt-unicode", "\x1b[4~", extended(0x4F)},
      {"rxvt-unicode", "\x1b[7~", extended(0x47)},
      {"rxvt-unicode", "\x1b[8~", extended(0x4F)},
      // Keys that only the description tells: the FreeBSD console's.
      {"cons25", "\x1b[G", extended(0x51)},
      {"cons25", "\x1b[M", extended(0x3B)},
      {"cons25", "\x7f", extended(0x53)},
      // xterm in its keypad mode, and Alt+C by the meta bit.
      {"xterm-256color", "\x1bOA", extended(0x48)},
      {"xterm-256color", "\x1b[1;5B", extended(0x91)},
      {"xterm-256color", "\u00e3", extended(0x2E)},
      // The keypad in application mode with Num Lock off, as its keys are
      // labelled, whatever the description calls the sequence: urxvt's and
      // mlterm's 8 2 4 6 7 1 9 3 0 and point (xterm, kitty and tmux send
      // the cursor keys' own sequences there, and every one of them the
      // digits while Num Lock is on). mlterm's description names its 1, 3
      // and 2 ka1, ka3 and kb2; xterm's names 7 and 3 ka1 and kc3.
      {"rxvt-unicode", "\x1bOx", extended(0x48)},
      {"rxvt-unicode", "\x1bOr", extended(0x50)},
      {"rxvt-unicode", "\x1bOt", extended(0x4B)},
      {"rxvt-unicode", "\x1bOv", extended(0x4D)},
      {"mlterm", "\x1bOw", extended(0x47)},
      {"mlterm", "\x1bOq", extended(0x4F)},
      {"mlterm", "\x1bOy", extended(0x49)},
      {"mlterm", "\x1bOs", extended(0x51)},
      {"mlterm", "\x1bOr", extended(0x50)},
      {"mlterm", "\x1bOp", extended(0x52)},
      {"mlterm", "\x1bOn", extended(0x53)},
      {"mlterm", "\x1bOM", ordinary(13)},
      {"xterm-256color", "\x1bOw", extended(0x47)},
      {"xterm-256color", "\x1bOs", extended(0x51)},
      {"xterm-256color", "\x1bOE", std::nullopt},  // 5
      {"xterm-256color", "\x1bOu", std::nullopt},
      {"kitty", "\x1bOH", extended(0x47)},
      {"kitty", "\x1bOF", extended(0x4F)},
      {"kitty", "\x1b[5~", extended(0x49)},
      {"screen", "\x1b[1~", extended(0x47)},
      {"screen", "\x1b[4~", extended(0x4F)},
      {"tmux-256color", "\x1b[1~", extended(0x47)},
      {"tmux-256color", "\x1b[4~", extended(0x4F)},
      {"tmux-256color", "\x1b[6~", extended(0x51)},
      {"tmux-256color", "7", ordinary('7')},
      // Ctrl with the keypad, as xterm sends a modifier in SS3.
      {"xterm-256color", "\x1bO5w", extended(0x77)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const std::optional<TerminalCodes> codes = load_terminal_codes(c.term, false);
    ASSERT_TRUE(codes) << "no terminal description " << c.term << " (ncurses-term)";
    TerminalKeys t;
    t.sequences = codes->keys;
    expect_one_key(c.input, c.expected, t);
  }
}

}  // namespace
}  // namespace tsc::viewer
