/*
 * Turns a line of JSON into a checked list of fields, and turns text into JSON strings or into
 * text with no control characters. read_call runs a LineReader across the line, then checks the
 * fields a call needs; the reader keeps one position and hands each quoted string to
 * read_json_string, which reports how many bytes it used. Faults come back as text, with the empty
 * string for success. Only a line that passed has its control characters escaped, because
 * with_controls_escaped relies on well-formed strings.
 */
#include "notify/call_object.h"

#include <cstdint>
#include <set>

#include "shared/cp437.h"

namespace tsc::notify {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
  return decode_utf8(text.substr(i)).second;
}

// Four hexadecimal digits at text[at].
bool read_hex4(std::string_view text, std::size_t at, std::uint32_t& code) {
  if (at + 4 > text.size()) return false;
  code = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int v = hex_value(text[at + k]);
    if (v < 0) return false;
    // Each digit moves the earlier ones up four bits: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 =
    // 233.
    code = code << 4 | static_cast<std::uint32_t>(v);
  }
  return true;
}

// A character that is no glyph but changes how the text after it is shown:
// a C1 control (U+0080 to U+009F, which some terminals obey), a line or
// paragraph separator, or a mark, embedding, override or isolate of the
// writing direction (which could turn the rest of a message around).
bool shapes_following_text(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// A reader of one line, position by position; `problem` set at the first fault.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  std::string read(CallObject& call) {
    skip_blanks();
    if (!take('{')) return fault("not a JSON object");
    skip_blanks();
    if (take('}')) return finish();
    // A line of thousands of keys takes no longer than as many short lines.
    std::set<std::string> keys;
    for (;;) {
      skip_blanks();
      CallField field;
      if (!string_at(field.key)) return fault("not JSON");
      // CallObject::field returns the first match, so a second value for a key would go unseen;
      // the line is refused instead.
      if (keys.contains(field.key)) {
        return "the key \"" + without_controls(field.key) + "\" twice";
      }
      skip_blanks();
      if (!take(':')) return fault("not JSON");
      skip_blanks();
      const std::size_t start = at_;
      if (!value(field)) {
        // A bracket matches nothing in value(), which leaves the position on it, so the byte here
        // still tells a nested value from other bad JSON.
        if (at_ < line_.size() && (line_[at_] == '{' || line_[at_] == '[')) {
          return fault("a nested value");
        }
        return fault("not JSON");
      }
      field.raw = std::string(line_.substr(start, at_ - start));
      call.fields.push_back(std::move(field));
      // The key is read back from the stored field, since the move above may have emptied the
      // local one.
      keys.insert(call.fields.back().key);
      skip_blanks();
      if (take(',')) continue;
      if (take('}')) return finish();
      return fault("not JSON");
    }
  }

 private:
  std::string finish() {
    skip_blanks();
    if (at_ != line_.size()) return fault("more after the object");
    return {};
  }

  // at_ counts from 0 and the message from 1: {"a" 1} stops at position 5, where a colon was due,
  // and reports byte 6.
  std::string fault(const char* what) const {
    return std::string(what) + " at byte " + std::to_string(at_ + 1);
  }

  void skip_blanks() {
    while (at_ < line_.size() && is_blank(line_[at_])) ++at_;
  }

  bool take(char c) {
    if (at_ >= line_.size() || line_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool take_word(std::string_view word) {
    if (line_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // The position moves only on success, so a fault in a string is reported at its opening quote,
  // not at the bad byte inside.
  bool string_at(std::string& out) {
    std::size_t used = 0;
    if (!read_json_string(line_.substr(at_), out, used)) return false;
    at_ += used;
    return true;
  }

  bool number_at(std::string& out) {
    const std::size_t start = at_;
    take('-');
    // A leading zero stands alone: 014 is read as 0, and the 1 left over then fails in read, which
    // wants a comma or a closing brace.
    if (take('0')) {
    } else if (at_ < line_.size() && is_digit(line_[at_])) {
      while (at_ < line_.size() && is_digit(line_[at_])) ++at_;
    } else {
      return false;
    }
    if (take('.')) {
      if (at_ >= line_.size() || !is_digit(line_[at_])) return false;
      while (at_ < line_.size() && is_digit(line_[at_])) ++at_;
    }
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (at_ >= line_.size() || !is_digit(line_[at_])) return false;
      while (at_ < line_.size() && is_digit(line_[at_])) ++at_;
    }
    out = std::string(line_.substr(start, at_ - start));
    return true;
  }

  bool value(CallField& field) {
    if (at_ >= line_.size()) return false;
    const char c = line_[at_];
    if (c == '"') {
      field.kind = ValueKind::string;
      return string_at(field.text);
    }
    if (c == '-' || is_digit(c)) {
      field.kind = ValueKind::number;
      return number_at(field.text);
    }
    for (const char* word : {"true", "false"}) {
      if (take_word(word)) {
        field.kind = ValueKind::boolean;
        field.text = word;
        return true;
      }
    }
    // The kind may be set before the word is checked, as read drops the field when this returns
    // false. A null leaves text empty.
    field.kind = ValueKind::null;
    return take_word("null");
  }

  std::string_view line_;
  std::size_t at_ = 0;
};

// A line read whole as a call, with every control character it holds raw
// (a blank between values that is a tab or a CR; DEL or a C1 control in a
// string, which JSON lets stand) written as a blank or an escape: the same
// object, and not one control byte for a body, the state or a command.
std::string with_controls_escaped(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool in_string = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!in_string) {
      if (c == '"') in_string = true;
      out += c < 0x20 ? ' ' : line[i];
      continue;
    }
    // An escape is copied as a pair, so the quote in \" does not end the string and a second
    // backslash does not start another escape.
    if (c == '\\') {
      out.append(line.substr(i, 2));
      ++i;
      continue;
    }
    if (c == '"') in_string = false;
    const bool c1 = c == 0xC2 && i + 1 < line.size() &&
                    static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(line[i + 1]) <= 0x9F;
    if (c != 0x7F && !c1) {
      out += line[i];
      continue;
    }
    const unsigned char code = c1 ? static_cast<unsigned char>(line[++i]) : c;
    out += "\\u00";
    out += kHexDigits[code >> 4];
    out += kHexDigits[code & 15];
  }
  return out;
}

bool whole_number(const CallField& field) {
  // Nine digits at most keep the value below 2^31, so it fits a 32-bit int. A sign, a fraction or
  // an exponent fails the digit test.
  if (field.kind != ValueKind::number || field.text.empty() || field.text.size() > 9) return false;
  for (char c : field.text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

}  // namespace

// The pointer leads into fields and is good only until that vector changes or the object goes.
const CallField* CallObject::field(std::string_view key) const {
  for (const CallField& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

std::string CallObject::text(std::string_view key) const {
  const CallField* f = field(key);
  return f == nullptr || f->kind == ValueKind::null ? std::string() : f->text;
}

bool CallObject::flag(std::string_view key) const {
  const CallField* f = field(key);
  return f != nullptr && f->kind == ValueKind::boolean && f->text == "true";
}

// On failure call still holds the line as given and the fields read before the fault, so a caller
// must go by the returned text, not by the contents.
std::string read_call(std::string_view line, CallObject& call) {
  call = CallObject{};
  call.line = std::string(line);
  std::string problem = LineReader(line).read(call);
  if (!problem.empty()) return problem;
  for (const char* key : {"time", "user"}) {
    const CallField* f = call.field(key);
    if (f == nullptr || f->kind != ValueKind::string) return std::string("no ") + key;
  }
  const CallField* node = call.field("node");
  if (node == nullptr || !whole_number(*node)) return "no node";
  call.line = with_controls_escaped(line);
  return {};
}

// Works through the text once, copying plain sequences and decoding escapes. On false, out may
// hold the part read so far and used is not set.
bool read_json_string(std::string_view text, std::string& out, std::size_t& used) {
  out.clear();
  if (text.empty() || text[0] != '"') return false;
  std::size_t i = 1;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      used = i + 1;
      return true;
    }
    if (c < 0x20) return false;
    if (c != '\\') {
      const std::size_t size = utf8_length(text, i);
      if (size == 0) return false;
      out.append(text.substr(i, size));
      i += size;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case '"':
        out += '"';
        continue;
      case '\\':
        out += '\\';
        continue;
      case '/':
        out += '/';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t code = 0;
    if (!read_hex4(text, i, code)) return false;
    i += 4;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text.substr(i, 2) != "\\u" || !read_hex4(text, i + 2, low) || low < 0xDC00 ||
          low > 0xDFFF) {
        return false;
      }
      i += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, static_cast<char32_t>(code));
  }
  return false;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string without_controls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      // This takes in NUL, which would otherwise cut short a setting that call_environment builds.
      out += c < 0x20 || c == 0x7F ? ' ' : utf8[i];
      ++i;
      continue;
    }
    const auto [code, size] = decode_utf8(utf8.substr(i));
    if (size == 0) {
      // No sequence starts here, so there is no size to step by; going on by one byte keeps the
      // loop moving.
      out += utf8[i++];
      continue;
    }
    if (shapes_following_text(code)) {
      out += ' ';
    } else {
      out.append(utf8.substr(i, size));
    }
    i += size;
  }
  return out;
}

}  // namespace tsc::notify
