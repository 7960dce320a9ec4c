#include "viewer/terminal/key_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shared/cp437.h"

namespace tsc::viewer {

namespace {

using Base = FunctionKey::Base;

constexpr unsigned char kEsc = 27;
// Longest run of parameter bytes taken as one key sequence; anything longer is
// not a key and is dropped, so a stream of junk cannot pile up.
constexpr std::size_t kMaxSequence = 24;

Key ordinary(std::uint8_t code) {
  return Key{code, false};
}
Key extended(std::uint8_t scan_code) {
  return Key{scan_code, true};
}

FunctionKey fkey(Base base, int mods = 0, int number = 0) {
  return FunctionKey{base, number, mods};
}

// Scan codes of the cursor block: plain (Shift gives the same), with Ctrl, with Alt.
struct NavCodes {
  Base base;
  std::uint8_t plain, ctrl, alt;
};
constexpr NavCodes kNavCodes[] = {
    {Base::up, 0x48, 0x8D, 0x98},      {Base::down, 0x50, 0x91, 0xA0},
    {Base::left, 0x4B, 0x73, 0x9B},    {Base::right, 0x4D, 0x74, 0x9D},
    {Base::page_up, 0x49, 0x84, 0x99}, {Base::page_down, 0x51, 0x76, 0xA1},
    {Base::home, 0x47, 0x77, 0x97},    {Base::end, 0x4F, 0x75, 0x9F},
    {Base::insert, 0x52, 0x92, 0xA2},  {Base::del, 0x53, 0x93, 0xA3},
};

// F1..F10 run on from a first scan code; F11 and F12 came later and sit apart.
std::optional<Key> function_key_code(int number, int mods) {
  if (number < 1 || number > 12) return std::nullopt;
  // The keyboard gives Alt precedence over Ctrl, and Ctrl over Shift.
  std::uint8_t first = 0x3B, f11 = 0x85;
  if (mods & kModAlt) {
    first = 0x68, f11 = 0x8B;
  } else if (mods & kModCtrl) {
    first = 0x5E, f11 = 0x89;
  } else if (mods & kModShift) {
    first = 0x54, f11 = 0x87;
  }
  if (number <= 10) return extended(static_cast<std::uint8_t>(first + number - 1));
  return extended(static_cast<std::uint8_t>(f11 + number - 11));
}

// The scan codes Alt gives with the letters, digits and punctuation of the main block.
std::optional<Key> alt_key(char32_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    for (int r = 0; r < 3; ++r) {
      const std::size_t at = kRows[r].find(static_cast<char>(c));
      if (at != std::string_view::npos)
        return extended(static_cast<std::uint8_t>(kRowStart[r] + at));
    }
  }
  if (c >= '1' && c <= '9') return extended(static_cast<std::uint8_t>(0x78 + (c - '1')));
  switch (c) {
    case '0':
      return extended(0x81);
    case '-':
      return extended(0x82);
    case '=':
      return extended(0x83);
    case '[':
      return extended(0x1A);
    case ']':
      return extended(0x1B);
    case ';':
      return extended(0x27);
    case '\'':
      return extended(0x28);
    case '`':
      return extended(0x29);
    case '\\':
      return extended(0x2B);
    case ',':
      return extended(0x33);
    case '.':
      return extended(0x34);
    case '/':
      return extended(0x35);
    case 8:
    case 0x7F:
      return extended(0x0E);  // Alt+Backspace
    case 9:
      return extended(0xA5);  // Alt+Tab
    case 13:
      return extended(0x1C);  // Alt+Enter
    default:
      return std::nullopt;
  }
}

using Bytes = std::span<const unsigned char>;

// A typed character at the front of the bytes: its code point, or the byte
// itself where it is no character of the terminal's character set (meta).
struct Typed {
  char32_t code_point = 0;
  bool meta_byte = false;
  std::size_t length = 0;  // 0: the character is not complete yet
};

bool continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// One UTF-8 character; a byte that starts none (or a malformed one) stands
// for itself.
Typed utf8_character(Bytes in, bool more_may_follow) {
  const unsigned char b = in[0];
  if (b < 0x80) return {b, false, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, cp = b & 0x07;
  } else {
    return {b, true, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == in.size()) {
      if (more_may_follow) return {0, false, 0};
      return {b, true, 1};
    }
    if (!continuation(in[i])) return {b, true, 1};
    cp = (cp << 6) | (in[i] & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no characters.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {b, true, 1};
  return {cp, false, length};
}

Typed typed_character(Bytes in, bool more_may_follow, const TerminalKeys& terminal) {
  if (terminal.utf8) return utf8_character(in, more_may_follow);
  const unsigned char b = in[0];
  if (b < 0x80) return {b, false, 1};
  const char32_t cp = terminal.high_bytes[b - 0x80];
  if (cp == 0) return {b, true, 1};
  return {cp, false, 1};
}

// A typed character: ASCII and control codes as they are (the terminal's DEL is
// the PC's Backspace), other characters as their code page 437 byte. A
// character with the meta bit (a terminal that sends Alt+c as 0xE3) that code
// page 437 has no glyph for is Alt with the character below it; one with a
// glyph (a typed letter with an accent) is that glyph.
std::optional<Key> character_key(const Typed& t) {
  const char32_t c = t.code_point;
  if (t.meta_byte) return alt_key(c & 0x7F);
  if (c == 0) return extended(0x03);  // Ctrl+2, the PC's NUL key
  if (c == 0x7F) return ordinary(8);
  if (c < 0x80) return ordinary(static_cast<std::uint8_t>(c));
  const int b = cp437_byte_of(c);
  if (b >= 0) return ordinary(static_cast<std::uint8_t>(b));
  if (c <= 0xFF) return alt_key(c & 0x7F);
  return std::nullopt;
}

// How the bytes stand to the sequences of the terminal's description.
struct SequenceMatch {
  const KeySequence* whole = nullptr;  // the longest one the bytes begin with
  bool longer_may_come = false;        // the bytes are the start of one
};

SequenceMatch match_sequence(Bytes in, const TerminalKeys& terminal) {
  SequenceMatch m;
  for (const KeySequence& k : terminal.sequences) {
    const std::string_view seq = k.bytes;
    // A lone Esc or a printable character is no key of its own.
    if (seq.size() == 1 && (seq[0] == kEsc || (seq[0] >= 0x20 && seq[0] < 0x7F))) continue;
    const std::size_t n = std::min(seq.size(), in.size());
    if (!std::equal(seq.begin(), seq.begin() + n, in.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
      continue;
    }
    if (seq.size() > in.size()) {
      m.longer_may_come = true;
    } else if (m.whole == nullptr || seq.size() > m.whole->bytes.size()) {
      m.whole = &k;
    }
  }
  return m;
}

// The parameters and final byte of a key sequence after its introducer.
struct Sequence {
  enum class State { complete, incomplete, malformed } state = State::malformed;
  int params[4] = {0, 0, 0, 0};
  int count = 0;  // parameters given
  char32_t final = 0;
  std::size_t end = 0;  // index just past the final byte (or past what was read)
};

Sequence read_sequence(Bytes in, std::size_t start) {
  Sequence s;
  std::size_t i = start;
  bool in_number = false;
  for (; i < in.size() && i - start < kMaxSequence; ++i) {
    const unsigned char c = in[i];
    if (c >= '0' && c <= '9') {
      if (s.count < 4) {
        if (!in_number) ++s.count;
        int& p = s.params[s.count - 1];
        if (p < 10000) p = p * 10 + static_cast<int>(c - '0');
      }
      in_number = true;
      continue;
    }
    if (c == ';' || c == ':') {
      if (!in_number && s.count < 4) ++s.count;  // an empty parameter
      in_number = false;
      continue;
    }
    // rxvt ends its Shift sequences with '$', which is not a final byte elsewhere.
    if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      s.state = Sequence::State::complete;
      s.final = c;
      s.end = i + 1;
      return s;
    }
    break;
  }
  s.end = i;
  const bool ran_out = i == in.size() && i - start < kMaxSequence;
  s.state = ran_out ? Sequence::State::incomplete : Sequence::State::malformed;
  return s;
}

// Modifier bits from a sequence's modifier parameter (1 + bits; 0 or absent is none).
int mods_of(int param) {
  if (param <= 1) return 0;
  int bits = param - 1;
  int mods = bits & (kModShift | kModAlt | kModCtrl);
  if (bits & 8) mods |= kModAlt;  // Meta, which the PC does not have, counts as Alt
  return mods;
}

// The key a letter final byte stands for (xterm and the VT keypad).
std::optional<FunctionKey> letter_final_key(char32_t final) {
  switch (final) {
    case 'A':
      return fkey(Base::up);
    case 'B':
      return fkey(Base::down);
    case 'C':
      return fkey(Base::right);
    case 'D':
      return fkey(Base::left);
    case 'H':
      return fkey(Base::home);
    case 'F':
      return fkey(Base::end);
    case 'P':
      return fkey(Base::f, 0, 1);
    case 'Q':
      return fkey(Base::f, 0, 2);
    case 'R':
      return fkey(Base::f, 0, 3);
    case 'S':
      return fkey(Base::f, 0, 4);
    default:
      return std::nullopt;
  }
}

// The key a "number ~" sequence stands for (VT220 editing keys and F-keys).
std::optional<FunctionKey> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return fkey(Base::home);
    case 2:
      return fkey(Base::insert);
    case 3:
      return fkey(Base::del);
    case 4:
    case 8:
      return fkey(Base::end);
    case 5:
      return fkey(Base::page_up);
    case 6:
      return fkey(Base::page_down);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return fkey(Base::f, 0, number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return fkey(Base::f, 0, number - 11);
    case 23:
    case 24:
      return fkey(Base::f, 0, number - 12);
    default:
      return std::nullopt;
  }
}

std::optional<Key> key_with_mods(std::optional<FunctionKey> k, int mods) {
  if (!k) return std::nullopt;
  k->mods |= mods;
  return pc_key_of(*k);
}

// Esc [ ... : xterm, VT220, rxvt and Linux console sequences.
std::optional<Key> csi_key(const Sequence& s) {
  const int first = s.count >= 1 ? s.params[0] : 0;
  const int mods = mods_of(s.count >= 2 ? s.params[1] : 0);
  switch (s.final) {
    case '~':
      return key_with_mods(tilde_key(first), mods);
    case '^':
      return key_with_mods(tilde_key(first), kModCtrl);  // rxvt
    case '$':
      return key_with_mods(tilde_key(first), kModShift);
    case '@':
      return key_with_mods(tilde_key(first), kModCtrl | kModShift);
    case 'Z':
      return pc_key_of(fkey(Base::back_tab));
    case 'a':
      return pc_key_of(fkey(Base::up, kModShift));  // rxvt Shift+arrows
    case 'b':
      return pc_key_of(fkey(Base::down, kModShift));
    case 'c':
      return pc_key_of(fkey(Base::right, kModShift));
    case 'd':
      return pc_key_of(fkey(Base::left, kModShift));
    default:
      // A first parameter other than 1 is no key (a cursor position report, say).
      if (first > 1) return std::nullopt;
      return key_with_mods(letter_final_key(s.final), mods);
  }
}

// The keypad's digit and point keys in application mode, Esc O p .. Esc O y
// and Esc O n: sent by the key's place, and read as the key the PC keypad has
// there with Num Lock off (7 Home, 8 Up, 9 PgUp, 4 Left, 6 Right, 1 End, 2 Down,
// 3 PgDn, 0 Ins, the point Del; 5 nothing), which is how its keys are
// labelled. Terminals send the digits themselves while Num Lock is on.
std::optional<Key> keypad_place_key(char32_t final, int mods) {
  // By digit, 0 to 9; 5 is never looked up.
  static constexpr Base kDigits[] = {Base::insert, Base::end,    Base::down,  Base::page_down,
                                     Base::left,   Base::home,   Base::right, Base::home,
                                     Base::up,     Base::page_up};
  if (final == 'n') return key_with_mods(fkey(Base::del), mods);
  if (final == 'u') return std::nullopt;
  return key_with_mods(fkey(kDigits[final - 'p']), mods);
}

// Esc O ... : the application keypad and cursor keys.
std::optional<Key> ss3_key(const Sequence& s) {
  // A lone parameter is the modifier ("Esc O 5 P"), two are "1;modifier".
  const int mods = mods_of(s.count == 1 ? s.params[0] : s.count >= 2 ? s.params[1] : 0);
  const char32_t f = s.final;
  if (f == 'M') return ordinary(13);  // keypad Enter
  if ((f >= 'p' && f <= 'y') || f == 'n') return keypad_place_key(f, mods);
  switch (f) {
    case 'j':
      return ordinary('*');
    case 'k':
      return ordinary('+');
    case 'm':
      return ordinary('-');
    case 'o':
      return ordinary('/');
    case 'a':
      return pc_key_of(fkey(Base::up, kModCtrl));  // rxvt Ctrl+arrows
    case 'b':
      return pc_key_of(fkey(Base::down, kModCtrl));
    case 'c':
      return pc_key_of(fkey(Base::right, kModCtrl));
    case 'd':
      return pc_key_of(fkey(Base::left, kModCtrl));
    default:
      return key_with_mods(letter_final_key(f), mods);
  }
}

// Esc [ [ A..E: F1..F5 of the Linux console.
Decoded linux_console_key(Bytes in, bool more_may_follow) {
  if (in.size() < 4) {
    if (more_may_follow) return {std::nullopt, 0};
    return {std::nullopt, in.size()};
  }
  const unsigned char c = in[3];
  if (c >= 'A' && c <= 'E') return {pc_key_of(fkey(Base::f, 0, c - 'A' + 1)), 4};
  return {std::nullopt, 3};
}

// After "Esc [" or "Esc O": the sequence, or Alt with the bracket or the letter
// when nothing follows.
Decoded sequence_key(Bytes in, bool more_may_follow, bool csi) {
  if (in.size() == 2) {
    if (more_may_follow) return {std::nullopt, 0};
    return {alt_key(in[1]), 2};
  }
  if (csi && in[2] == '[') return linux_console_key(in, more_may_follow);
  const Sequence s = read_sequence(in, 2);
  if (s.state == Sequence::State::incomplete) {
    if (more_may_follow) return {std::nullopt, 0};
    return {std::nullopt, s.end};
  }
  if (s.state == Sequence::State::malformed) return {std::nullopt, s.end};
  return {csi ? csi_key(s) : ss3_key(s), s.end};
}

Decoded escape_key(Bytes in, bool more_may_follow, const TerminalKeys& terminal) {
  if (in.size() == 1) {
    if (more_may_follow) return {std::nullopt, 0};
    return {ordinary(kEsc), 1};
  }
  const unsigned char next = in[1];
  if (next == '[') return sequence_key(in, more_may_follow, true);
  if (next == 'O') return sequence_key(in, more_may_follow, false);
  // Some terminals send Alt with a key as Esc before the key's own sequence.
  const SequenceMatch after = match_sequence(in.subspan(1), terminal);
  if (after.longer_may_come && more_may_follow) return {std::nullopt, 0};
  if (after.whole != nullptr) {
    FunctionKey k = after.whole->key;
    k.mods |= kModAlt;
    return {pc_key_of(k), 1 + after.whole->bytes.size()};
  }
  if (next < 0x80) {
    if (const std::optional<Key> alt = alt_key(next)) return {alt, 2};
  }
  // Not an Alt combination: the Esc stands alone and what follows is its own key.
  return {ordinary(kEsc), 1};
}

std::vector<KeyCapability> build_capabilities() {
  // Names must outlive the table, so they are kept here for the whole run.
  static std::vector<std::string> names;
  // The keypad's corners (ka1, ka3, kc1, kc3) are left out: descriptions
  // disagree on which keys they are (mlterm's ka1 is xterm's kc1), and the
  // sequences are read by the keys' places instead.
  std::vector<std::pair<std::string, FunctionKey>> entries = {
      {"kcuu1", fkey(Base::up)},
      {"kcud1", fkey(Base::down)},
      {"kcub1", fkey(Base::left)},
      {"kcuf1", fkey(Base::right)},
      {"kpp", fkey(Base::page_up)},
      {"knp", fkey(Base::page_down)},
      {"khome", fkey(Base::home)},
      {"kend", fkey(Base::end)},
      {"kich1", fkey(Base::insert)},
      {"kdch1", fkey(Base::del)},
      {"kcbt", fkey(Base::back_tab)},
      {"kent", fkey(Base::enter)},
      {"kbs", fkey(Base::backspace)},
      {"kri", fkey(Base::up, kModShift)},
      {"kind", fkey(Base::down, kModShift)},
  };
  // The terminal descriptions' names for the cursor block with Shift (no digit)
  // and with the modifier parameters 3..7 (Alt, Shift+Alt, Ctrl, Ctrl+Shift,
  // Ctrl+Alt).
  const std::pair<const char*, Base> modified[] = {
      {"UP", Base::up},     {"DN", Base::down}, {"LFT", Base::left},      {"RIT", Base::right},
      {"HOM", Base::home},  {"END", Base::end}, {"NXT", Base::page_down}, {"PRV", Base::page_up},
      {"IC", Base::insert}, {"DC", Base::del},
  };
  for (const auto& [suffix, base] : modified) {
    entries.push_back({std::string("k") + suffix, fkey(base, kModShift)});
    for (int param = 3; param <= 7; ++param) {
      entries.push_back({std::string("k") + suffix + std::to_string(param), fkey(base, param - 1)});
    }
  }
  // F13 and up are the modified F-keys, twelve to a modifier: Shift, Ctrl,
  // Ctrl+Shift, Alt, Alt+Shift.
  static constexpr int kFMods[] = {0,       kModShift,          kModCtrl, kModCtrl | kModShift,
                                   kModAlt, kModAlt | kModShift};
  for (int n = 1; n <= 63; ++n) {
    entries.push_back(
        {"kf" + std::to_string(n), fkey(Base::f, kFMods[(n - 1) / 12], (n - 1) % 12 + 1)});
  }
  names.reserve(entries.size());
  std::vector<KeyCapability> table;
  table.reserve(entries.size());
  for (auto& [name, key] : entries) {
    names.push_back(std::move(name));
    table.push_back(KeyCapability{names.back(), key});
  }
  return table;
}

}  // namespace

std::optional<Key> pc_key_of(const FunctionKey& key) {
  const int mods = key.mods;
  switch (key.base) {
    case Base::f:
      return function_key_code(key.number, mods);
    case Base::back_tab:
      return extended(0x0F);
    case Base::enter:
      if (mods & kModAlt) return extended(0x1C);
      return ordinary((mods & kModCtrl) ? 10 : 13);
    case Base::backspace:
      if (mods & kModAlt) return extended(0x0E);
      return ordinary((mods & kModCtrl) ? 0x7F : 8);
    default:
      break;
  }
  for (const NavCodes& n : kNavCodes) {
    if (n.base != key.base) continue;
    if (mods & kModAlt) return extended(n.alt);
    if (mods & kModCtrl) return extended(n.ctrl);
    return extended(n.plain);
  }
  return std::nullopt;
}

Decoded decode_key(std::span<const unsigned char> pending, bool more_may_follow,
                   const TerminalKeys& terminal) {
  if (pending.empty()) return {std::nullopt, 0};
  const SequenceMatch m = match_sequence(pending, terminal);
  if (m.longer_may_come && more_may_follow) return {std::nullopt, 0};
  if (m.whole != nullptr) return {pc_key_of(m.whole->key), m.whole->bytes.size()};
  if (pending[0] == kEsc) return escape_key(pending, more_may_follow, terminal);
  const Typed t = typed_character(pending, more_may_follow, terminal);
  if (t.length == 0) return {std::nullopt, 0};
  return {character_key(t), t.length};
}

std::span<const KeyCapability> key_capabilities() {
  static const std::vector<KeyCapability> table = build_capabilities();
  return table;
}

}  // namespace tsc::viewer
