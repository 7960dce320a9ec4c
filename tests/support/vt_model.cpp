/*
 * Plays a terminal in memory: it turns a program's output into a grid of cells and records an
 * error where the program relies on what the chosen terminal type lacks or terminals do
 * differently. feed() hands bytes to byte(), which gathers characters and sequences until one is
 * complete; print(), control(), escape() and csi() then change cells, cursor and modes. act() must
 * name the action before error() or ignore() quotes it. pending_wrap_ and column_doubt_ carry an
 * uncertain cursor column from one action to the next. describe(), appearance(), dump() and
 * errors() read the result back.
 */
#include "support/vt_model.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace tsc::test {

namespace {

// What sets one terminal type apart from another here. lacks is a list of capability names
// separated by spaces, which VtModel::lacks() searches by whole words; colours of 0 makes any
// colour setting an error. fills_as_bce comes last with a default, so that just the entry that
// differs has to give it.
struct TerminalType {
  const char* name;
  bool bce, auto_margin, delayed_wrap;
  int colours;
  const char* lacks;
  bool fills_as_bce = false;
};

// As `infocmp -1` describes them; a test holds the two side by side. tmux
// fills what it erases, scrolls in or inserts with the current background
// although its description lacks bce (a test holds that against tmux).
constexpr TerminalType kTerminalTypes[] = {
    {"xterm-256color", true, true, true, 256, ""},
    {"linux", true, true, true, 8, "rep smcup indn rin"},
    {"screen", false, true, true, 8, "ech rep"},
    {"tmux-256color", false, true, true, 256, "ech rep", true},
    {"vt100", false, true, true, 0, "il dl ich dch ech rep civis hpa vpa smcup indn rin smir"},
    {"vt220", false, true, true, 0, "rep hpa vpa smcup indn rin"},
    {"ansi", false, true, false, 8, "csr civis smcup ri smir"},
    {"cons25", true, true, false, 8, "csr rep civis smcup el1 smir"},
    {"rxvt-unicode", true, true, true, 88, "rep"},
    {"xterm-mono", false, true, true, 0, "ich ech rep civis hpa vpa indn rin el1"},
};

// What the DEC line-drawing set shows for '_' through '~'.
constexpr char32_t kDecGraphics[32] = {
    U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};

// Limits on what is gathered before the model gives up, so that a sequence or string whose end
// never comes cannot swallow the rest of the output unnoticed.
constexpr std::size_t kLongestSequence = 64;
constexpr std::size_t kLongestString = 512;  // window titles and the like

// Writes one code point as one to four bytes, six bits in each byte after the first: U+2500
// becomes E2 94 80. It does not check the value; print() gets its characters from utf8_byte(),
// which has already turned surrogates and values past U+10FFFF into U+FFFD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Compares whole words, because one capability name can begin another: a plain search for "ri"
// would also hit "rin".
bool has_word(std::string_view words, std::string_view word) {
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    if (words.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// Works byte by byte, not by character, so that broken UTF-8 can be shown as well: ESC becomes \e,
// and the two bytes of U+00E9 become \xC3\xA9.
std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Fills in what depends on the terminal type and leaves the screen size at its default. An unknown
// name throws, so a mistyped type cannot pass as some other terminal.
VtSettings VtSettings::of_terminal(std::string_view term) {
  for (const TerminalType& t : kTerminalTypes) {
    if (term != t.name) continue;
    VtSettings s;
    s.bce = t.bce;
    s.fills_as_bce = t.fills_as_bce;
    s.auto_margin = t.auto_margin;
    s.delayed_wrap = t.delayed_wrap;
    s.colours = t.colours;
    s.lacks = t.lacks;
    return s;
  }
  throw std::invalid_argument("no settings for terminal type " + std::string(term));
}

std::vector<std::string> VtSettings::terminal_types() {
  std::vector<std::string> names;
  for (const TerminalType& t : kTerminalTypes) names.emplace_back(t.name);
  return names;
}

// A parameter left out before a semicolon is stored as -1 and one past the end is not stored at
// all; both give the fallback.
int VtModel::Csi::arg(std::size_t i, int fallback) const {
  return i < params.size() && params[i] >= 0 ? params[i] : fallback;
}

// The size is checked before reset(), which allocates both screens from it.
VtModel::VtModel(const VtSettings& settings) : settings_(settings) {
  if (settings_.cols < 2 || settings_.rows < 2) throw std::invalid_argument("screen too small");
  reset();
}

// ---- bytes to actions ----

void VtModel::feed(std::string_view bytes) {
  // fed_ goes up after the byte is handled, so during byte() it is the offset of that very byte,
  // which is what act() and sequence_at_ record.
  for (const char c : bytes) {
    byte(static_cast<unsigned char>(c));
    ++fed_;
  }
}

// The order of the tests matters. An unfinished UTF-8 character comes first, then a string, which
// collects control characters as content; after that a control character inside an escape or
// control sequence is dealt with, and what remains goes by the parser's state.
void VtModel::byte(unsigned char b) {
  if (utf8_left_ > 0) return utf8_byte(b);
  if (parse_ == Parse::string) return string_byte(b);
  if (parse_ != Parse::ground && (b < 0x20 || b == 0x7F)) {
    // Terminals act on a control inside a sequence and go on reading the
    // sequence; a program has no reason to send one there.
    if (b == 0x00 || b == 0x7F) return;
    // Makes the unfinished sequence the current action, so that the errors below quote it and not
    // whatever came before. control() then names the control character itself, and parsing of the
    // sequence goes on with the next byte.
    act(sequence_, sequence_at_);
    if (b == 0x1B) {
      error("ESC inside a sequence");
      begin_sequence();
      return;
    }
    if (b == 0x18 || b == 0x1A) {
      error("sequence cancelled");
      end_sequence();
      return;
    }
    error("control character inside a sequence");
    control(b);
    return;
  }
  switch (parse_) {
    case Parse::ground:
      if (b == 0x1B) {
        begin_sequence();
      } else if (b < 0x20 || b == 0x7F) {
        control(b);
      } else if (b < 0x80) {
        act(std::string(1, static_cast<char>(b)), fed_);
        print(b);
      } else {
        utf8_byte(b);
      }
      return;
    case Parse::escape:
      return escape_byte(b);
    case Parse::csi:
      return csi_byte(b);
    case Parse::string:
      return;
  }
}

// Called with the first byte of a character when utf8_left_ is 0 and with a later one otherwise.
// Broken input prints U+FFFD, so it still takes up a cell and moves the cursor.
void VtModel::utf8_byte(unsigned char b) {
  if (utf8_left_ == 0) {
    sequence_.assign(1, static_cast<char>(b));
    sequence_at_ = fed_;
    // C0, C1 and F5 upwards never start a valid character, and 80 to BF can only continue one; all
    // of these leave 0 and are reported at once.
    utf8_left_ = b >= 0xC2 && b <= 0xDF   ? 1
                 : b >= 0xE0 && b <= 0xEF ? 2
                 : b >= 0xF0 && b <= 0xF4 ? 3
                                          : 0;
    utf8_length_ = utf8_left_ + 1;
    // Keeps the payload bits of the first byte: a length of 3 gives the mask 0x0F, so E2 94 80
    // starts with 2, grows to 0x94 and ends as 0x2500.
    utf8_ = b & (0x7F >> utf8_length_);
    if (utf8_left_ == 0) {
      act(sequence_, sequence_at_);
      error("not UTF-8");
      print(U'\uFFFD');
    }
    return;
  }
  if ((b & 0xC0) != 0x80) {
    utf8_left_ = 0;
    act(sequence_, sequence_at_);
    error("UTF-8 character cut short");
    print(U'\uFFFD');
    // The byte that cut the character short is not part of it and may be an ESC or a letter, so it
    // is read afresh. utf8_left_ is already 0 here, which keeps this from calling itself again and
    // again.
    byte(b);
    return;
  }
  sequence_ += static_cast<char>(b);
  utf8_ = (utf8_ << 6) | (b & 0x3F);
  if (--utf8_left_ > 0) return;
  act(sequence_, sequence_at_);
  // The least code point that needs a form of this length, indexed by the length. E0 80 80 decodes
  // to 0, below 0x800, and is refused as too long a form.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (utf8_ < kLeast[utf8_length_] || (utf8_ >= 0xD800 && utf8_ <= 0xDFFF) || utf8_ > 0x10FFFF) {
    error("not UTF-8 (too long a form, or no character)");
    print(U'\uFFFD');
    return;
  }
  // Values from 0x80 to 0x9F, such as C2 80, are reported and print nothing.
  if (utf8_ < 0xA0) {
    error("a C1 control, which terminals take in different ways");
    return;
  }
  print(utf8_);
}

void VtModel::begin_sequence() {
  parse_ = Parse::escape;
  sequence_ = "\x1b";
  sequence_at_ = fed_;
}

void VtModel::end_sequence() {
  parse_ = Parse::ground;
  sequence_.clear();
}

void VtModel::escape_byte(unsigned char b) {
  sequence_ += static_cast<char>(b);
  if (b >= 0x80) {
    act(sequence_, sequence_at_);
    error("not an escape sequence");
    end_sequence();
    return;
  }
  // Bytes below 0x30 are intermediates, with the final byte still to come, as the ( in ESC ( 0.
  if (b < 0x30) {
    if (sequence_.size() > 3) {
      act(sequence_, sequence_at_);
      error("escape sequence not modelled");
      end_sequence();
    }
    return;
  }
  if (sequence_.size() == 2 && b == '[') {
    parse_ = Parse::csi;
    return;
  }
  // These open a string that runs to its own terminator, so what follows must not be read as text
  // or sequences.
  if (sequence_.size() == 2 && (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_')) {
    parse_ = Parse::string;
    string_escape_ = false;
    return;
  }
  act(sequence_, sequence_at_);
  // Read before end_sequence() clears sequence_. In ESC ( 0 the intermediate is the second of
  // three bytes.
  const char intermediate = sequence_.size() == 3 ? sequence_[1] : 0;
  end_sequence();
  escape(intermediate, static_cast<char>(b));
}

// Collects up to the final byte, 0x40 or above, and only then takes the sequence apart. ESC [ 1;31
// m gives the parameters 1 and 31 and the final m; ESC [ ;5 H gives -1 and 5, with the omitted one
// left for arg() to fill in.
void VtModel::csi_byte(unsigned char b) {
  sequence_ += static_cast<char>(b);
  if (b >= 0x80 || sequence_.size() > kLongestSequence) {
    act(sequence_, sequence_at_);
    error(b >= 0x80 ? "not a control sequence" : "control sequence too long");
    end_sequence();
    return;
  }
  if (b < 0x40) return;
  act(sequence_, sequence_at_);
  // Empties sequence_ and returns to the ground state before the parsing below, so the early
  // returns on errors leave the parser ready for the next byte.
  const std::string s = std::exchange(sequence_, std::string());
  parse_ = Parse::ground;
  Csi c;
  std::size_t i = 2;
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') c.marker = s[i++];
  int value = -1;
  for (; i + 1 < s.size() && s[i] >= 0x30 && s[i] <= 0x3F; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min(99999, (value < 0 ? 0 : value * 10) + (s[i] - '0'));
    } else if (s[i] == ';') {
      c.params.push_back(value);
      value = -1;
    } else {
      error("parameters not modelled");
      return;
    }
  }
  // A value missing after a semicolon still counts, as -1, but a sequence with no parameters at
  // all keeps an empty list, which sgr() and the s, u and x cases tell apart.
  if (value >= 0 || !c.params.empty()) c.params.push_back(value);
  for (; i + 1 < s.size() && s[i] >= 0x20 && s[i] <= 0x2F; ++i) c.intermediates += s[i];
  // Everything but the final byte must have been used up; a parameter after an intermediate, for
  // example, stops both loops early.
  if (i + 1 != s.size()) {
    error("not a control sequence");
    return;
  }
  c.final = s.back();
  csi(c);
}

void VtModel::string_byte(unsigned char b) {
  // An ESC inside a string is held back until the next byte shows what it was: a backslash
  // completes the terminator, while anything else ends the string and makes that ESC the start of
  // a new sequence.
  if (string_escape_) {
    string_escape_ = false;
    act(sequence_ + "\x1b" + static_cast<char>(b), sequence_at_);
    end_sequence();
    last_printed_.reset();
    if (b == '\\') {
      ignore();
      return;
    }
    error("string ended by ESC without \\");
    begin_sequence();
    // The new sequence began at the ESC, one byte before the current one.
    sequence_at_ = fed_ - 1;
    escape_byte(b);
    return;
  }
  if (b == 0x1B) {
    string_escape_ = true;
    return;
  }
  // BEL ends a string opened by ESC ], such as a window title. In the other kinds it is ordinary
  // content, and they need ESC \.
  const bool bel_ends = sequence_.size() > 1 && sequence_[1] == ']' && b == 0x07;
  if (!bel_ends) sequence_ += static_cast<char>(b);
  if (!bel_ends && b != 0x18 && b != 0x1A && sequence_.size() <= kLongestString) return;
  act(sequence_, sequence_at_);
  end_sequence();
  last_printed_.reset();
  if (bel_ends) {
    ignore();
  } else {
    error(sequence_.size() > kLongestString ? "string too long" : "string cancelled");
  }
}

// Sets the bytes and offset that error() and ignore() quote. Callers do this before
// end_sequence(), which clears the sequence they pass.
void VtModel::act(const std::string& bytes, std::size_t at) {
  action_ = bytes;
  action_at_ = at;
}

// Records the problem and lets the model go on, so one run can collect several; callers decide
// whether the action still takes effect.
void VtModel::error(const std::string& problem) {
  errors_.push_back(VtError{action_at_, printable(action_), problem});
}

void VtModel::ignore() {
  ignored_.push_back(printable(action_));
}

// Both the test and the report: when the type has no such capability it adds the error and returns
// true, and the callers then skip the action.
bool VtModel::lacks(std::string_view name) {
  if (!has_word(settings_.lacks, name)) return false;
  error("this terminal has no " + std::string(name));
  return true;
}

// ---- actions ----

void VtModel::control(unsigned char b) {
  act(std::string(1, static_cast<char>(b)), fed_);
  // REP repeats a character only when it comes directly after it, so a control character in
  // between forgets it.
  last_printed_.reset();
  switch (b) {
    case 0x00:  // padding
    case 0x7F:
      return;
    case 0x07:
      ++bells_;
      return;
    case 0x08:
      // Backspace and tab start from the current column and pass true. The line feeds below pass
      // false: they change the row, and a doubtful column stays doubtful for later.
      check_cursor(true);
      if (x_ > 0) --x_;
      return;
    case 0x09:
      check_cursor(true);
      tab(1);
      return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      check_cursor(false);
      index();
      return;
    case 0x0D:
      move_to(0, y_);
      return;
    case 0x0E:
      if (g1_ == Charset::unset)
        error("shift out with no G1 set chosen: terminals start with different ones");
      shift_out_ = true;
      return;
    case 0x0F:
      shift_out_ = false;
      return;
    default:
      error("a control character the terminal does nothing with");
  }
}

void VtModel::escape(char intermediate, char final) {
  // As in control(), whatever comes between a character and REP makes the repeat invalid. It also
  // keeps a character from being repeated after the character set has changed.
  last_printed_.reset();
  if (intermediate == '(' || intermediate == ')') {
    const Charset set = final == '0'   ? Charset::graphics
                        : final == 'B' ? Charset::ascii
                                       : Charset::unset;
    if (set == Charset::unset) {
      error("character set not modelled");
      return;
    }
    (intermediate == '(' ? g0_ : g1_) = set;
    return;
  }
  if (intermediate == ' ' && final == 'F') {  // seven-bit controls, which are all there are here
    ignore();
    return;
  }
  if (intermediate != 0) {
    error("escape sequence not modelled");
    return;
  }
  switch (final) {
    case '7':
      save_cursor();
      return;
    case '8':
      restore_cursor();
      return;
    case 'D':
      check_cursor(false);
      index();
      return;
    case 'E':
      check_cursor(false);
      // index() comes first because it may scroll the region; move_to() then returns to the first
      // column of whichever row the cursor ended on, and clears the doubt about the column.
      index();
      move_to(0, y_);
      return;
    case 'M':
      if (lacks("ri")) return;
      check_cursor(false);
      reverse_index();
      return;
    case 'H':
      check_cursor(true);
      tabs_[static_cast<std::size_t>(x_)] = true;
      return;
    case 'c':
      reset();
      return;
    case 'g':  // screen's visible bell
      ++bells_;
      return;
    case '=':  // keypad modes
    case '>':
      ignore();
      return;
    default:
      error("escape sequence not modelled");
  }
}

void VtModel::csi(const Csi& c) {
  // Takes the character out, so it is gone for the next sequence unless REP prints it again.
  const std::optional<char32_t> repeat = std::exchange(last_printed_, std::nullopt);
  if (c.marker == '?' && c.intermediates.empty() && (c.final == 'h' || c.final == 'l')) {
    for (const int p : c.params) private_mode(p, c.final == 'h');
    return;
  }
  // The Linux console's cursor shape (CSI ? n c) and cons25's (CSI = n C).
  if ((c.marker == '?' && c.final == 'c') ||
      (c.marker == '=' && c.final == 'C' && c.arg(0, 0) <= 1)) {
    ignore();
    return;
  }
  if (c.marker == 0 && c.intermediates == " " && c.final == 'q') {  // cursor style
    ignore();
    return;
  }
  if (c.marker != 0 || !c.intermediates.empty()) {
    error("control sequence not modelled");
    return;
  }
  if (c.final == 'b') {
    if (lacks("rep")) return;
    if (!repeat) {
      error("REP with no character just before it");
      return;
    }
    // No more repeats than the screen has cells, so a huge count cannot keep the loop busy. The
    // stored character has been through the line-drawing table already, and print() does not
    // translate it twice because the table's characters all lie above 0x7E.
    for (int i = std::min(c.count(0), settings_.cols * settings_.rows); i > 0; --i) print(*repeat);
    return;
  }
  csi_plain(c);
}

// Sequences without marker or intermediates. Those whose effect depends on the cursor column call
// check_cursor(true), those that move or scroll by rows pass false, and absolute moves go through
// move_to(), which settles the column anyway.
void VtModel::csi_plain(const Csi& c) {
  const int n = c.count(0);
  switch (c.final) {
    case '@':
    case 'P':
      if (lacks(c.final == '@' ? "ich" : "dch")) return;
      check_cursor(true);
      shift_cells(c.final == '@' ? n : -n);
      return;
    case 'A':
    case 'F':
      check_cursor(false);
      move_rows(-n);
      if (c.final == 'F') move_to(0, y_);
      return;
    case 'B':
    case 'E':
      check_cursor(false);
      move_rows(n);
      if (c.final == 'E') move_to(0, y_);
      return;
    case 'C':
    case 'a':
    case 'D':
      check_cursor(true);
      // Stops at the edges of the row; these moves do not wrap.
      x_ = std::clamp(x_ + (c.final == 'D' ? -n : n), 0, settings_.cols - 1);
      return;
    case 'G':
    case '`':
      if (lacks("hpa")) return;
      if (n > settings_.cols) error("cursor addressed beyond the screen");
      move_to(n - 1, y_);
      return;
    case 'd':
      if (lacks("vpa")) return;
      check_cursor(false);
      // Sets just the row, so a doubt about the column that check_cursor() has noted stays until
      // the column is used or set.
      y_ = addressed_row(n);
      return;
    case 'e':
      check_cursor(false);
      y_ = std::min(settings_.rows - 1, y_ + n);
      return;
    case 'H':
    case 'f':
      if (c.count(1) > settings_.cols) error("cursor addressed beyond the screen");
      move_to(c.count(1) - 1, addressed_row(n));
      return;
    case 'I':
    case 'Z':
      check_cursor(true);
      tab(c.final == 'I' ? n : -n);
      return;
    case 'J':
    case 'K':
      erase_in(c.final, c.arg(0, 0));
      return;
    case 'X':
      if (lacks("ech")) return;
      check_cursor(true);
      // The count includes the cursor's own cell: n of 3 at x_ 10 erases 10 to 12, cut off at the
      // right edge.
      erase(x_, y_, std::min(settings_.cols - 1, x_ + n - 1), y_);
      return;
    case 'L':
      if (!lacks("il")) lines(n);
      return;
    case 'M':
      if (!lacks("dl")) lines(-n);
      return;
    case 'S':
      if (lacks("indn")) return;
      check_cursor(false);
      scroll(top_, bottom_, n);
      return;
    case 'T':
      // With several parameters the same final byte asks for mouse tracking, not for scrolling
      // down.
      if (c.params.size() > 1) {
        error("mouse tracking not modelled");
        return;
      }
      if (lacks("rin")) return;
      check_cursor(false);
      scroll(top_, bottom_, -n);
      return;
    case 'g':
      if (c.arg(0, 0) == 3) {
        std::fill(tabs_.begin(), tabs_.end(), false);
      } else {
        check_cursor(true);
        tabs_[static_cast<std::size_t>(x_)] = false;
      }
      return;
    case 'h':
    case 'l':
      for (const int p : c.params) ansi_mode(p, c.final == 'h');
      return;
    case 'm':
      sgr(c.params);
      return;
    case 'r':
      // Omitted margins stand for the first and last row, so ESC [ r opens the whole screen again.
      if (!lacks("csr")) set_region(c.arg(0, 1), c.arg(1, settings_.rows));
      return;
    case 's':
    case 'u':
      // With parameters these finals mean something else on some terminals, so they fall through
      // to the error below.
      if (!c.params.empty()) break;
      c.final == 's' ? save_cursor() : restore_cursor();
      return;
    case 'x':  // cons25's default colours
      if (!c.params.empty()) break;
      rendition_.fg = -1;
      rendition_.bg = -1;
      return;
    case 'c':  // what the terminal is and the cursor's position: answers only
    case 'n':
    case 't':  // window operations
      ignore();
      return;
    default:
      break;
  }
  error("control sequence not modelled");
}

// Handles J, over the screen, and K, over the row. Kinds 0 and 1 start or end at the cursor and
// include its cell, so they need a certain column; kind 2 does not. J with 3 concerns lines
// scrolled off the screen and changes no cell here.
void VtModel::erase_in(char final, int how) {
  const int last_col = settings_.cols - 1, last_row = settings_.rows - 1;
  if (how == 2 || (final == 'J' && how == 3)) {
    check_cursor(false);
    if (how == 2) erase(0, final == 'J' ? 0 : y_, last_col, final == 'J' ? last_row : y_);
    return;
  }
  if (how > 2) {
    error("control sequence not modelled");
    return;
  }
  if (how == 1 && final == 'K' && lacks("el1")) return;
  check_cursor(true);
  if (how == 0) erase(x_, y_, last_col, final == 'J' ? last_row : y_);
  if (how == 1) erase(0, final == 'J' ? 0 : y_, x_, y_);
}

void VtModel::private_mode(int n, bool on) {
  // Recorded before anything else, so mode() tells what the program asked for even when the
  // terminal lacks the capability and the switch below refuses.
  dec_modes_[n] = on;
  switch (n) {
    case 3:
      error("column-count switching not modelled");
      return;
    case 6:
      origin_ = on;
      // Setting or resetting origin mode also sends the cursor home, which is the top of the
      // region while the mode is on.
      move_to(0, origin_ ? top_ : 0);
      return;
    case 7:
      auto_margin_ = on;
      if (!on) pending_wrap_ = false;
      return;
    case 25:
      if (!on && lacks("civis")) return;
      cursor_visible_ = on;
      return;
    case 47:
    case 1047:
      if (lacks("smcup")) return;
      // 1047 clears the alternate screen on the way out, in the current background where the type
      // fills with it, while 1049 clears it with default cells on the way in.
      if (!on && n == 1047 && shown_ == 1) erase(0, 0, settings_.cols - 1, settings_.rows - 1);
      switch_screen(on ? 1 : 0, false);
      return;
    case 1048:
      on ? save_cursor() : restore_cursor();
      return;
    case 1049:
      if (lacks("smcup")) return;
      // The cursor is saved before the switch and restored after switching back, because each
      // screen has its own saved cursor and this one belongs to the main screen. The tests on
      // shown_ make a repeated 1049 do nothing.
      if (on && shown_ == 0) {
        save_cursor();
        switch_screen(1, true);
      } else if (!on && shown_ == 1) {
        switch_screen(0, false);
        restore_cursor();
      }
      return;
    default:
      return;  // recorded only: keypad, mouse, blinking cursor, bracketed paste
  }
}

void VtModel::ansi_mode(int n, bool on) {
  ansi_modes_[n] = on;
  // Only switching insert mode on needs the capability; switching it off goes through on all types
  // without an error.
  if (n == 4 && !(on && lacks("smir"))) insert_ = on;
  if (n == 20 && on) error("new-line mode not modelled");
}

void VtModel::sgr(const std::vector<int>& params) {
  if (params.empty()) {
    rendition_ = VtRendition{};
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    // An omitted parameter is stored as -1 and counts as 0, so ESC [ ;1 m resets first and then
    // sets bold.
    const int p = std::max(0, params[i]);
    VtRendition& r = rendition_;
    if (p == 0) {
      r = VtRendition{};
    } else if (p == 1 || p == 22) {
      // 22 ends bold and dim together, as there is no separate code for either.
      r.bold = p == 1;
      if (p == 22) r.dim = false;
    } else if (p == 2) {
      r.dim = true;
    } else if (p == 3 || p == 23) {
      r.italic = p == 3;
    } else if (p == 4 || p == 24) {
      r.underline = p == 4;
    } else if (p == 5 || p == 25) {
      r.blink = p == 5;
    } else if (p == 7 || p == 27) {
      r.reverse = p == 7;
    } else if (p == 8 || p == 28) {
      r.invisible = p == 8;
    } else if (p == 10) {
      // The first font, which is the only one here (ansi's and linux's sgr0 name it).
    } else if (p == 39 || p == 49) {
      (p == 39 ? r.fg : r.bg) = -1;
    } else if ((p >= 30 && p <= 38) || (p >= 40 && p <= 48) || (p >= 90 && p <= 97) ||
               (p >= 100 && p <= 107)) {
      int colour = 0;
      // sgr_colour() moves i past the parameters of a 38;5;n form, while p still holds the 38 that
      // chooses the foreground. On failure the rest of the list is dropped, but attributes set
      // before it stay.
      if (!sgr_colour(params, i, colour)) return;
      (p < 40 || (p >= 90 && p < 100) ? r.fg : r.bg) = colour;
    } else {
      error("SGR " + std::to_string(p) + " not modelled");
      return;
    }
  }
}

// The colour of SGR 30-38, 40-48, 90-97 or 100-107 at params[i], stepping over
// the parameters of 38;5;n and 48;5;n; false when the terminal cannot show it.
bool VtModel::sgr_colour(const std::vector<int>& params, std::size_t& i, int& colour) {
  const int p = params[i];
  if (p == 38 || p == 48) {
    if (i + 2 >= params.size() || params[i + 1] != 5) {
      error("SGR colour form not modelled");
      return false;
    }
    colour = std::max(0, params[i + 2]);
    i += 2;
  } else {
    // The last digit is the colour, raised by 8 for the bright ranges: 31 gives 1 and 103 gives
    // 11, which an 8-colour type then refuses below.
    colour = p >= 90 ? p % 10 + 8 : p % 10;
  }
  if (colour < settings_.colours && colour <= 255) return true;
  error("colour " + std::to_string(colour) + " on a terminal of " +
        std::to_string(settings_.colours) + " colours");
  return false;
}

// The order of the steps matters: a wrap left pending by the previous character is carried out
// first, then insert mode makes room on the row the cursor has now reached, then the cell is
// written and the cursor moves. On a screen 80 wide a character at x_ 79 leaves the cursor there
// with the wrap pending; the next one goes to x_ 0 of the following row.
void VtModel::print(char32_t ch) {
  const Charset set = shift_out_ ? g1_ : g0_;
  // Only '_' to '~' are translated. A G1 set that was never chosen prints as plain ASCII.
  if (set == Charset::graphics && ch >= 0x5F && ch <= 0x7E) ch = kDecGraphics[ch - 0x5F];
  if (pending_wrap_) {
    pending_wrap_ = false;
    if (auto_margin_) {
      x_ = 0;
      index();
    }
  } else if (!column_doubt_.empty()) {
    error("written where terminals put the cursor in different columns, " + column_doubt_);
    // Cleared once reported, so one misplaced cursor gives a single error and not one for each
    // character that follows.
    column_doubt_.clear();
  }
  if (insert_) shift_cells(1);
  at(x_, y_) = VtCell{ch, rendition_, false, false};
  last_printed_ = ch;
  if (x_ < settings_.cols - 1) {
    ++x_;
  } else if (auto_margin_ && settings_.delayed_wrap) {
    pending_wrap_ = true;
  } else if (auto_margin_) {
    // Without delayed wrap the last column moves on at once, and the last
    // cell of the scrolling region scrolls it.
    x_ = 0;
    index();
  }
}

// ---- the screen ----

VtCell& VtModel::at(int x, int y) {
  // Counts columns and rows from 0 on the screen now shown and does not check them. cell() is the
  // checked access for tests and counts from 1.
  return screens_[shown_][static_cast<std::size_t>(y * settings_.cols + x)];
}

const VtCell& VtModel::cell(int col, int row) const {
  if (col < 1 || col > settings_.cols || row < 1 || row > settings_.rows) {
    throw std::out_of_range("no cell " + std::to_string(col) + "," + std::to_string(row));
  }
  // With 80 columns, column 3 of row 2 is at index 80 + 2 = 82.
  return screens_[shown_][static_cast<std::size_t>((row - 1) * settings_.cols + col - 1)];
}

// A cell as an erase leaves it: with back colour erase (or tmux's fill) in the
// current background, doubtful in reverse video or blink.
VtCell VtModel::blank() const {
  VtCell c;
  // A type without back colour erase gets a default cell, whatever the current rendition is.
  if (!settings_.bce && !settings_.fills_as_bce) return c;
  c.rendition.bg = rendition_.bg;
  c.doubtful = rendition_.reverse || rendition_.blink;
  return c;
}

// Covers a run in reading order, both ends included, not a rectangle: on an 80 by 25 screen, from
// (10, 2) to (79, 24) is index 170 to 1999, with the rows between erased in full.
void VtModel::erase(int x0, int y0, int x1, int y1) {
  const int from = y0 * settings_.cols + x0;
  const int to = y1 * settings_.cols + x1;
  for (int i = from; i <= to; ++i) screens_[shown_][static_cast<std::size_t>(i)] = blank();
}

// Rows top..bottom move up by n (down when n is negative); blank rows come in.
void VtModel::scroll(int top, int bottom, int n) {
  const int height = bottom - top + 1;
  // A distance beyond the region's height just blanks all of it.
  const int steps = std::min(height, n < 0 ? -n : n);
  for (int i = 0; i < height; ++i) {
    // Works from the side the rows move towards, so a row is copied before it is overwritten. With
    // rows 0 to 4 and n of 2, rows 0, 1 and 2 take 2, 3 and 4, and then 3 and 4 become blank.
    const int row = n > 0 ? top + i : bottom - i;
    const int from = n > 0 ? row + steps : row - steps;
    for (int x = 0; x < settings_.cols; ++x) {
      at(x, row) = i < height - steps ? at(x, from) : blank();
    }
  }
}

// One row down, scrolling when the cursor is on the region's last row. Below the region it moves
// down without scrolling and stops at the bottom of the screen.
void VtModel::index() {
  if (y_ == bottom_) {
    scroll(top_, bottom_, 1);
  } else if (y_ < settings_.rows - 1) {
    ++y_;
  }
}

void VtModel::reverse_index() {
  if (y_ == top_) {
    scroll(top_, bottom_, -1);
  } else if (y_ > 0) {
    --y_;
  }
}

void VtModel::move_to(int x, int y) {
  x_ = std::clamp(x, 0, settings_.cols - 1);
  y_ = std::clamp(y, 0, settings_.rows - 1);
  // An absolute position is one that terminals agree on, so the pending wrap and any doubt about
  // the column end here.
  pending_wrap_ = false;
  column_doubt_.clear();
}

// The row (from 0) that cursor addressing names by row (from 1): in the
// scrolling region with origin mode. Clamped as terminals do, and an error,
// for a program that addresses beyond the screen has it wrong.
int VtModel::addressed_row(int row) {
  // With a region of rows 5 to 20 and origin mode on, top_ is 4 and row 3 gives 4 + 3 - 1 = 6; row
  // 17 would give 20, past bottom_ 19, so it is reported and becomes 19.
  const int first = origin_ ? top_ : 0;
  const int last = origin_ ? bottom_ : settings_.rows - 1;
  if (first + row - 1 > last) error("cursor addressed beyond the screen");
  return std::clamp(first + row - 1, first, last);
}

// Up or down n rows, stopping at the scrolling region's edge when the cursor
// is inside it and at the screen's when it is not.
void VtModel::move_rows(int n) {
  if (n < 0) {
    // With top_ at 5, moving up 10 from row 8 stops at 5, but from row 3, already above the
    // region, at 0.
    y_ = std::max(y_ >= top_ ? top_ : 0, y_ + n);
  } else {
    y_ = std::min(y_ <= bottom_ ? bottom_ : settings_.rows - 1, y_ + n);
  }
}

// n tab stops forward, or back when negative.
void VtModel::tab(int n) {
  // The edges of the row act as stops: with the default stops, two tabs from x_ 3 lead to 8 and
  // 16, and a tab past the last stop ends in the last column.
  for (; n > 0 && x_ < settings_.cols - 1; --n) {
    do ++x_;
    while (x_ < settings_.cols - 1 && !tabs_[static_cast<std::size_t>(x_)]);
  }
  for (; n < 0 && x_ > 0; ++n) {
    do --x_;
    while (x_ > 0 && !tabs_[static_cast<std::size_t>(x_)]);
  }
}

// Insert n blank cells at the cursor (delete them when n is negative), the
// rest of the row moving along.
void VtModel::shift_cells(int n) {
  const int width = settings_.cols - x_;
  const int steps = std::min(width, n < 0 ? -n : n);
  // Like scroll(), starts at the end the cells move towards. With 10 columns, x_ 6 and n of 2,
  // cell 9 takes 7 and 8 takes 6, then 7 and 6 become blank; cells pushed past the edge are lost.
  for (int i = 0; i < width; ++i) {
    const int x = n > 0 ? settings_.cols - 1 - i : x_ + i;
    const int from = n > 0 ? x - steps : x + steps;
    at(x, y_) = i < width - steps ? at(from, y_) : blank();
  }
}

// Insert n blank rows at the cursor's row (delete them when n is negative),
// the rows below it in the scrolling region moving along.
void VtModel::lines(int n) {
  check_cursor(false);
  if (y_ < top_ || y_ > bottom_) {
    // xterm does nothing; tmux inserts all the same.
    error(
        "insert or delete line outside the scrolling region, which terminals take in different "
        "ways");
    return;
  }
  // The sign turns round: inserting rows means scrolling the part from the cursor down to bottom_
  // downwards, and scroll() does that for a negative count.
  scroll(y_, bottom_, -n);
  // DEC's terminals put the cursor in the first column; tmux leaves it where
  // it was.
  if (x_ != 0) column_doubt_ = "after insert or delete line";
}

// Takes rows counted from 1, and treats a top of 0 as 1. A refused region leaves the old one and
// the cursor as they were; an accepted one also sends the cursor home.
void VtModel::set_region(int top, int bottom) {
  if (top < 1) top = 1;
  if (bottom > settings_.rows || top >= bottom) {
    error("scrolling region beyond the screen or of one row");
    return;
  }
  top_ = top - 1;
  bottom_ = bottom - 1;
  move_to(0, origin_ ? top_ : 0);
}

// Changes which screen the cells come from and drops a pending wrap. Cursor position, colours and
// region are shared by both screens and stay.
void VtModel::switch_screen(int to, bool clear) {
  pending_wrap_ = false;
  shown_ = to;
  if (clear) std::fill(screens_[to].begin(), screens_[to].end(), VtCell{});
}

void VtModel::save_cursor() {
  if (pending_wrap_) {
    error("cursor saved with a wrap pending, which terminals restore in different ways");
  }
  // One saved cursor per screen, so saving on the alternate screen does not overwrite that of the
  // main one.
  Saved& s = saved_[shown_];
  s = Saved{true, x_, y_, pending_wrap_, rendition_, g0_, g1_, shift_out_, origin_};
  if (!column_doubt_.empty()) error("cursor saved " + column_doubt_);
}

void VtModel::restore_cursor() {
  const Saved s = saved_[shown_].valid ? saved_[shown_] : Saved{};
  // Has to come before pending_wrap_ is set, because move_to() clears it. With nothing saved, the
  // values of a default Saved are used.
  move_to(s.x, s.y);
  pending_wrap_ = s.pending_wrap;
  rendition_ = s.rendition;
  g0_ = s.g0;
  g1_ = s.g1;
  shift_out_ = s.shift_out;
  origin_ = s.origin;
}

// Brings back the state of a terminal just switched on, both screens included. The byte count, the
// errors and the bells are left alone, since they belong to the run and not to the terminal.
void VtModel::reset() {
  for (auto& screen : screens_) {
    screen.assign(static_cast<std::size_t>(settings_.cols * settings_.rows), VtCell{});
  }
  shown_ = 0;
  saved_[0] = saved_[1] = Saved{};
  // Also clears the pending wrap and the doubt about the column.
  move_to(0, 0);
  rendition_ = VtRendition{};
  top_ = 0;
  bottom_ = settings_.rows - 1;
  auto_margin_ = settings_.auto_margin;
  origin_ = insert_ = shift_out_ = false;
  cursor_visible_ = true;
  g0_ = Charset::ascii;
  g1_ = Charset::unset;
  tabs_.assign(static_cast<std::size_t>(settings_.cols), false);
  // The default stops, at 8, 16 and so on counted from 0.
  for (int x = 8; x < settings_.cols; x += 8) tabs_[static_cast<std::size_t>(x)] = true;
  last_printed_.reset();
}

// Terminals agree on where a pending wrap leaves the cursor only for the
// character that follows, a carriage return and an absolute move: after
// anything else some have it on the last column, tmux beyond it. Returns
// an error when the action uses the column and that is in doubt; it goes on
// as xterm would.
void VtModel::check_cursor(bool uses_column) {
  // A pending wrap turns into a doubt that later actions carry along. Writing at column 80 and
  // then a line feed gives no error yet; a backspace after that uses the column and does.
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_doubt_ = "after the last column was written";
  }
  if (column_doubt_.empty() || !uses_column) return;
  error("the cursor column is not the same on all terminals " + column_doubt_);
  column_doubt_.clear();
}

// ---- reading back ----

namespace {

// A cell's character in quotes, then " fg=..." and " bg=..." where not empty,
// then the names of the flags that are on.
std::string cell_text(char32_t ch, const std::string& fg, const std::string& bg,
                      std::initializer_list<std::pair<bool, const char*>> flags) {
  // The quotes make a blank visible and keep it apart from the words after it.
  std::string out = "'";
  append_utf8(out, ch);
  out += "'";
  if (!fg.empty()) out += " fg=" + fg;
  if (!bg.empty()) out += " bg=" + bg;
  for (const auto& [on, name] : flags) {
    if (on) out += std::string(" ") + name;
  }
  return out;
}

std::string colour_text(int colour, const char* fallback) {
  return colour >= 0 ? std::to_string(colour) : fallback;
}

}  // namespace

// Tells everything stored in a cell, so two cells that look alike can still give different texts,
// for instance an erased one and a written space. appearance() is for comparing what is seen.
std::string describe(const VtCell& cell) {
  const VtRendition& r = cell.rendition;
  return cell_text(cell.ch, colour_text(r.fg, ""), colour_text(r.bg, ""),
                   {{r.bold, "bold"},
                    {r.dim, "dim"},
                    {r.italic, "italic"},
                    {r.underline, "underline"},
                    {r.blink, "blink"},
                    {r.reverse, "reverse"},
                    {r.invisible, "invisible"},
                    {cell.erased, "erased"},
                    {cell.doubtful, "doubtful"}});
}

std::string appearance(const VtCell& cell) {
  const VtRendition& r = cell.rendition;
  // Reverse video swaps the two colours. A default colour that changes sides gets a name, so a
  // reversed blank with default colours differs from a plain one.
  const std::string fg = r.reverse ? colour_text(r.bg, "default-bg") : colour_text(r.fg, "");
  const std::string bg = r.reverse ? colour_text(r.fg, "default-fg") : colour_text(r.bg, "");
  const char32_t ch = r.invisible ? U' ' : cell.ch;
  // Only the character and background are told for a doubtful cell, along with the mark itself.
  if (cell.doubtful) return cell_text(ch, "", bg, {{true, "doubtful"}});
  // A blank shows neither its foreground nor bold and the like, so they are left out; an underline
  // would be seen, and then the full form below is used.
  if ((ch == U' ' || ch == U'\u00A0') && !r.underline) return cell_text(ch, "", bg, {});
  return cell_text(ch, fg, bg,
                   {{r.bold, "bold"},
                    {r.dim, "dim"},
                    {r.italic, "italic"},
                    {r.underline, "underline"},
                    {r.blink, "blink"}});
}

std::string VtModel::row_text(int row) const {
  std::string out;
  for (int col = 1; col <= settings_.cols; ++col) append_utf8(out, cell(col, row).ch);
  return out;
}

std::vector<std::string> VtModel::rows_text() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= settings_.rows; ++row) rows.push_back(row_text(row));
  return rows;
}

// For a failing test's message: the rows between bars so that trailing blanks show, then cursor,
// region, byte count and the errors.
std::string VtModel::dump() const {
  std::string out;
  for (int row = 1; row <= settings_.rows; ++row) {
    out += (row < 10 ? " " : "") + std::to_string(row) + "|" + row_text(row) + "|\n";
  }
  out += "cursor " + std::to_string(cursor_col()) + "," + std::to_string(cursor_row());
  if (pending_wrap_) out += " (wrap pending)";
  if (!cursor_visible_) out += " hidden";
  out += ", region " + std::to_string(region_top()) + "-" + std::to_string(region_bottom());
  if (shown_ == 1) out += ", alternate screen";
  out += ", " + std::to_string(fed_) + " bytes\n";
  return out + errors_text();
}

// Empty when the program never set or reset the mode, which is not the same as having switched it
// off.
std::optional<bool> VtModel::mode(int n, bool dec) const {
  const std::map<int, bool>& modes = dec ? dec_modes_ : ansi_modes_;
  const auto it = modes.find(n);
  if (it == modes.end()) return std::nullopt;
  return it->second;
}

std::vector<VtError> VtModel::errors() const {
  std::vector<VtError> all = errors_;
  // Output that stops inside a sequence, string or character is added to the returned copy only.
  // errors_ itself stays as it is, so feeding the rest later completes the sequence without an
  // error left behind.
  if (parse_ != Parse::ground || utf8_left_ > 0) {
    all.push_back(
        VtError{sequence_at_, printable(sequence_), "unfinished at the end of the bytes"});
  }
  return all;
}

std::string VtModel::errors_text() const {
  std::string out;
  for (const VtError& e : errors()) {
    out += "byte " + std::to_string(e.at) + ": " + e.sequence + ": " + e.problem + "\n";
  }
  return out;
}

}  // namespace tsc::test
