/*
 * Reads the text source of a manual into a ManualSource, stopping at the first error with a
 * message that names the line where one line is to blame. read_manual_source splits the text into
 * lines and sends each to read_directive or read_text_line, which add to the Reader they share.
 * Escapes in braces are turned into single bytes by unescape, under slightly different rules for
 * header texts and manual lines. Limits on counts and field lengths are checked as the lines
 * arrive; check_whole then tests what depends on the complete source, so it must run last.
 */
#include "store_builder/manual_source.h"

#include <optional>
#include <set>
#include <span>

#include "viewer/store/header_fields.h"
#include "viewer/store/line_text.h"
#include "viewer/store/manual_store.h"

namespace tsc::store_builder {

namespace {

struct NamedByte {
  std::string_view name;
  unsigned char byte;
};

constexpr NamedByte kNamedBytes[] = {
    {"tab", viewer::kTab},         {"b", viewer::kBoldOn},     {"/b", viewer::kBoldOff},
    {"i", viewer::kItalicOn},      {"/i", viewer::kItalicOff}, {"u", viewer::kUnderlineOn},
    {"/u", viewer::kUnderlineOff},
};

// Gives -1 for a character that is not a hex digit; callers must test for it before using the
// value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte an escape body (the text between the braces) stands for, or -1 with
// the reason in error.
int byte_of_escape(std::string_view body, EscapeContext context, Unescaped& result) {
  // Names are compared whole and with their case, so "{B}" is not "{b}" and ends as an unknown
  // escape.
  for (const NamedByte& named : kNamedBytes) {
    if (body == named.name) return named.byte;
  }
  // Wants exactly two hex digits: "x41" gives 4 * 16 + 1 = 65. Anything else, such as "x4", falls
  // through to the unknown escape error.
  if (body.size() == 3 && body[0] == 'x') {
    int high = hex_value(body[1]);
    int low = hex_value(body[2]);
    if (high >= 0 && low >= 0) return high * 16 + low;
  }
  if (body.starts_with("f:")) {
    if (context == EscapeContext::kHeaderText) {
      result.error = "{" + std::string(body) +
                     "} in a header text: fragments are expanded only in manual lines";
      return -1;
    }
    int b = viewer::FragmentDictionary::byte_of(body.substr(2));
    if (b < 0) {
      result.error = "{" + std::string(body) + "}: no fragment has the text \"" +
                     std::string(body.substr(2)) + "\"";
      return -1;
    }
    // Remembered for the whole line, so that check_whole can later insist on "#fragments on".
    result.uses_fragments = true;
    return b;
  }
  result.error = "unknown escape {" + std::string(body) + "}";
  return -1;
}

}  // namespace

// On an error the result still holds the bytes made before it, so callers must look at error
// before they use bytes.
Unescaped unescape(std::string_view text, EscapeContext context) {
  Unescaped result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      result.bytes += text[i];
      continue;
    }
    // Must be tested before the search for "}": "{{b}" gives the plain text "{b}", not an escape.
    // A "}" on its own needs no doubling and is copied as it is.
    if (i + 1 < text.size() && text[i + 1] == '{') {
      result.bytes += '{';
      ++i;
      continue;
    }
    std::size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      result.error = "a \"{\" without its \"}\" (write {{ for a brace)";
      return result;
    }
    int b = byte_of_escape(text.substr(i + 1, close - i - 1), context, result);
    if (b < 0) return result;
    // Tested on the resulting byte, so every way of writing a CR is caught, not just the hex form.
    // Header texts are let through.
    if (b == 0x0D && context == EscapeContext::kManualLine) {
      result.error = "{x0D}: a CR ends a manual line and cannot stand inside one";
      return result;
    }
    result.bytes += static_cast<char>(b);
    // Leaves i on the closing brace; the loop's own step then moves past it.
    i = close;
  }
  return result;
}

namespace hl = viewer::header_layout;

namespace {

// What has been read so far, along with the line numbers that late error messages need.
// source_line_of runs parallel to source.lines, and add_line extends both together. A line number
// of 0 means "not seen yet", which works because source lines count from 1.
struct Reader {
  ManualSource source;
  std::vector<int> source_line_of;  // the source line of each manual line
  std::set<std::string, std::less<>> settings_seen;
  int source_line = 0;
  int unnamed_start_line = 0;   // first #start, 0 when none
  int last_start_line = 0;      // source line of the last section start
  int first_fragment_line = 0;  // first {f:...}, 0 when none
  std::string error;
};

// Always returns false so that a check can report and leave in one statement. The message uses
// r.source_line, so a check made after reading must first set it back to the line at fault.
bool fail(Reader& r, const std::string& message) {
  r.error = "line " + std::to_string(r.source_line) + ": " + message;
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Five digits at most keep the value within 99,999, so the sum cannot overflow an int; leading
// zeros count towards the five. Signs are refused like any other character that is not a digit.
std::optional<int> number_in(std::string_view arg, int lowest, int highest) {
  arg = trimmed(arg);
  if (arg.empty() || arg.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : arg) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

bool read_number(Reader& r, std::string_view keyword, std::string_view arg, int lowest, int highest,
                 int& out) {
  std::optional<int> value = number_in(arg, lowest, highest);
  if (!value) {
    return fail(r, "#" + std::string(keyword) + " needs a number from " + std::to_string(lowest) +
                       " to " + std::to_string(highest) + ", not \"" + std::string(trimmed(arg)) +
                       "\"");
  }
  out = *value;
  return true;
}

// A header string: escapes resolved and kept within its field's capacity.
bool read_header_text(Reader& r, std::string_view arg, std::size_t capacity, std::string_view what,
                      std::string& out) {
  Unescaped u = unescape(arg, EscapeContext::kHeaderText);
  if (!u.error.empty()) return fail(r, u.error);
  // Measured after the escapes are resolved: "{b}" takes one byte of the capacity, not three.
  if (u.bytes.size() > capacity) {
    return fail(r, std::string(what) + " has " + std::to_string(u.bytes.size()) +
                       " characters; at most " + std::to_string(capacity) + " fit");
  }
  out = std::move(u.bytes);
  return true;
}

// A section starts at the manual line that follows the directive.
bool add_section_start(Reader& r) {
  if (r.source.section_starts.size() == hl::kMaxSectionStarts) {
    return fail(
        r, "one section start too many: at most " + std::to_string(hl::kMaxSectionStarts) + " fit");
  }
  // Manual lines count from 1, so after 10 lines the next section starts at 11. That line does not
  // exist yet, and check_whole makes sure that it came.
  auto start = static_cast<std::uint16_t>(r.source.lines.size() + 1);
  // Two starts with no manual line between them get the same number, and the second is refused.
  if (!r.source.section_starts.empty() && r.source.section_starts.back() >= start) {
    return fail(r, "section starts must ascend: the previous section also starts at manual line " +
                       std::to_string(start) + ", so it would have no lines");
  }
  r.source.section_starts.push_back(start);
  r.last_start_line = r.source_line;
  return true;
}

// A name belongs to the start at the same position in its list. That holds because each name is
// stored right after its own start, and no name is accepted once a #start has been seen.
bool read_section(Reader& r, std::string_view arg) {
  if (r.unnamed_start_line != 0) {
    return fail(r, "a named #section after the unnamed #start of line " +
                       std::to_string(r.unnamed_start_line) +
                       ": the menu names the first sections in order");
  }
  if (r.source.section_names.size() == hl::kMaxMenuNames) {
    return fail(r, "one section name too many: at most " + std::to_string(hl::kMaxMenuNames) +
                       " fit (use #start for more sections without a name)");
  }
  std::string name;
  if (!read_header_text(r, arg, hl::kNameCapacity, "the section name", name)) return false;
  if (!add_section_start(r)) return false;
  r.source.section_names.push_back(std::move(name));
  return true;
}

bool read_start(Reader& r) {
  // Keeps the first #start, the one read_section quotes when a named section follows.
  if (r.unnamed_start_line == 0) r.unnamed_start_line = r.source_line;
  return add_section_start(r);
}

bool read_heading(Reader& r, std::string_view arg) {
  if (r.source.headings.size() == hl::kMaxHeadings) {
    return fail(r, "one #heading too many: at most " + std::to_string(hl::kMaxHeadings) + " fit");
  }
  std::string heading;
  if (!read_header_text(r, arg, hl::kNameCapacity, "the heading", heading)) return false;
  r.source.headings.push_back(std::move(heading));
  return true;
}

bool read_info(Reader& r, std::string_view arg) {
  if (r.source.info_lines.size() == hl::kMaxInfoLines) {
    return fail(r,
                "one #info line too many: at most " + std::to_string(hl::kMaxInfoLines) + " fit");
  }
  std::string info;
  if (!read_header_text(r, arg, hl::kInfoCapacity, "the #info line", info)) return false;
  r.source.info_lines.push_back(std::move(info));
  return true;
}

struct SettingWord {
  std::string_view word;
  int value;
};

constexpr SettingWord kOutputWords[] = {
    {"print", kPrintOnly}, {"file", kFileOnly}, {"both", kPrintAndFile}, {"none", kNoOutput}};
constexpr SettingWord kFragmentWords[] = {{"on", 1}, {"off", 0}};

// A setting given as one of a few words, such as "#output both".
bool read_setting_word(Reader& r, std::string_view keyword, std::string_view arg,
                       std::span<const SettingWord> words, int& out) {
  // The list of choices is built during the search, so a word that matches none leaves the full
  // text for the message: "print, file, both or none", or "on or off" for two words.
  std::string_view given = trimmed(arg);
  std::string choices;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].word == given) {
      out = words[i].value;
      return true;
    }
    if (i > 0) choices += i + 1 == words.size() ? " or " : ", ";
    choices += words[i].word;
  }
  return fail(
      r, "#" + std::string(keyword) + " needs " + choices + ", not \"" + std::string(given) + "\"");
}

// Every manual line, blank ones included, goes through here, so the limit and the source line
// numbers hold for both.
bool add_line(Reader& r, std::string bytes) {
  if (r.source.lines.size() == hl::kMaxLines) {
    return fail(
        r, "more than " + std::to_string(hl::kMaxLines) + " manual lines: at most that many fit");
  }
  r.source.lines.push_back(std::move(bytes));
  r.source_line_of.push_back(r.source_line);
  return true;
}

bool read_blank(Reader& r, std::string_view arg) {
  int count = 0;
  if (!read_number(r, "blank", arg, 1, static_cast<int>(hl::kMaxLines), count)) return false;
  // Each blank line records the source line of its #blank, and the limit may still be reached part
  // of the way through.
  for (int i = 0; i < count; ++i) {
    if (!add_line(r, {})) return false;
  }
  return true;
}

// Settings that hold one value may be given once, so a second one is a slip.
bool first_time(Reader& r, std::string_view keyword) {
  // insert reports false in second when the keyword is already there. Callers put this check
  // before reading the value, so a repeated setting never overwrites the first one.
  if (r.settings_seen.insert(std::string(keyword)).second) return true;
  return fail(r, "#" + std::string(keyword) + " is given twice");
}

// The keyword ends at the first space, and everything after that space is the argument. Further
// spaces stay in it: "#title  A" gives the title " A", while numbers and setting words are trimmed
// later.
bool read_directive(Reader& r, std::string_view line) {
  std::string_view rest = line.substr(1);
  std::size_t blank = rest.find(' ');
  std::string_view keyword = rest.substr(0, blank);
  std::string_view arg = blank == std::string_view::npos ? "" : rest.substr(blank + 1);

  if (keyword == "section") return read_section(r, arg);
  if (keyword == "start") return read_start(r);
  if (keyword == "heading") return read_heading(r, arg);
  if (keyword == "info") return read_info(r, arg);
  if (keyword == "blank") return read_blank(r, arg);

  if (keyword == "title") {
    return first_time(r, keyword) &&
           read_header_text(r, arg, hl::kTitleCapacity, "the title", r.source.title);
  }
  if (keyword == "margin") {
    return first_time(r, keyword) && read_number(r, keyword, arg, 0, 79, r.source.left_margin);
  }
  if (keyword == "scheme") {
    return first_time(r, keyword) && read_number(r, keyword, arg, 0, 18, r.source.colour_scheme);
  }
  if (keyword == "menu-colour") {
    return first_time(r, keyword) && read_number(r, keyword, arg, 1, 3, r.source.menu_colour);
  }
  if (keyword == "output") {
    return first_time(r, keyword) &&
           read_setting_word(r, keyword, arg, kOutputWords, r.source.output_permission);
  }
  if (keyword == "fragments") {
    int on = 0;
    if (!first_time(r, keyword) || !read_setting_word(r, keyword, arg, kFragmentWords, on)) {
      return false;
    }
    r.source.fragments_on = on != 0;
    return true;
  }
  return fail(r, "unknown directive \"#" + std::string(keyword) + "\"");
}

bool read_text_line(Reader& r, std::string_view line) {
  Unescaped u = unescape(line, EscapeContext::kManualLine);
  if (!u.error.empty()) return fail(r, u.error);
  // Keeps the first such line, so that the error in check_whole points to the earliest use.
  if (u.uses_fragments && r.first_fragment_line == 0) r.first_fragment_line = r.source_line;
  return add_line(r, std::move(u.bytes));
}

// Checks that need the whole source: fragments may be switched on after the
// lines that use them, and the text's size is known only at the end.
bool check_whole(Reader& r) {
  const ManualSource& s = r.source;
  if (r.first_fragment_line != 0 && !s.fragments_on) {
    r.source_line = r.first_fragment_line;
    return fail(r, "a fragment escape needs \"#fragments on\"");
  }
  // Starts ascend, so testing the last one covers them all. It fails when no manual line followed
  // the last section directive.
  if (!s.section_starts.empty() && s.section_starts.back() > s.lines.size()) {
    r.source_line = r.last_start_line;
    return fail(r, "the section starts after the last manual line");
  }
  std::size_t text_bytes = 0;
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    // The stored size counts each line with one byte for its end and with fragments still as
    // single bytes, whereas the limit on a line below applies to its expanded length.
    text_bytes += s.lines[i].size() + 1;
    std::size_t length = viewer::expanded_length(s.lines[i], s.fragments_on);
    if (length > viewer::kMaxLineText) {
      r.source_line = r.source_line_of[i];
      return fail(r, "manual line " + std::to_string(i + 1) + " expands to " +
                         std::to_string(length) + " characters; at most " +
                         std::to_string(viewer::kMaxLineText) + " fit");
    }
  }
  if (text_bytes > viewer::kTextAreaSize) {
    // Set directly and not through fail, since no single source line is to blame for the total.
    r.error = "the manual's lines take " + std::to_string(text_bytes) +
              " bytes with their line ends; at most " + std::to_string(viewer::kTextAreaSize) +
              " fit";
    return false;
  }
  return true;
}

}  // namespace

// Returns either the complete source or an empty one with the error, never a half-read manual.
ReadResult read_manual_source(std::string_view text) {
  Reader r;
  while (!text.empty()) {
    ++r.source_line;
    // A last line without a line end is still read, and a line end at the very end adds no extra
    // line. An empty line in between becomes an empty manual line.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // a source saved with CR LF ends

    // The CR has to be gone by now, or a bare "#" from a CR LF file would be taken for a
    // directive. Any other line beginning with "#" is a directive, so a manual line that begins
    // with one is written with {x23}.
    if (line == "#" || line.starts_with("# ")) continue;  // a comment
    bool ok = line.starts_with('#') ? read_directive(r, line) : read_text_line(r, line);
    if (!ok) return {{}, r.error};
  }
  if (!check_whole(r)) return {{}, r.error};
  return {std::move(r.source), {}};
}

}  // namespace tsc::store_builder
