#pragma once
// What tsc-notify makes of a call, held to its promises whatever the call
// holds, for the fuzz targets: a reader of JSON of its own (strict, RFC 8259,
// UTF-8, any nesting), independent of tsc-notify's, and the checks of every
// webhook body, the journal's summary and the command's environment. A
// broken promise ends the run with a trap, as libFuzzer wants.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notify/call_object.h"
#include "notify/command_target.h"
#include "notify/messages.h"

namespace tsc::notify::fuzz {

[[noreturn]] inline void broken() {
  __builtin_trap();
}

inline void require(bool holds) {
  if (!holds) broken();
}

// A code point as UTF-8.
inline void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Json {
  enum Kind { string, number, literal, array, object } kind = literal;
  std::string text;               // a string's code points in UTF-8; a number or literal as written
  std::vector<std::string> keys;  // an object's, in order, with its values in `items`
  std::vector<Json> items;        // an array's, or an object's values
};

// Reads JSON text by the RFC's grammar; false for anything else.
class StrictJson {
 public:
  explicit StrictJson(std::string_view text) : text_(text) {}

  bool read_whole(Json& out) {
    blanks();
    if (!value(out, 0)) return false;
    blanks();
    return at_ == text_.size();
  }

 private:
  static constexpr int kDeepest = 64;

  bool more() const { return at_ < text_.size(); }
  char peek() const { return more() ? text_[at_] : '\0'; }
  bool take(char c) {
    if (peek() != c || !more()) return false;
    ++at_;
    return true;
  }
  void blanks() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool value(Json& out, int depth) {
    if (depth > kDeepest) return false;
    const char c = peek();
    if (c == '"') {
      out.kind = Json::string;
      return string_value(out.text);
    }
    if (c == '{') return object_value(out, depth);
    if (c == '[') return array_value(out, depth);
    if (c == '-' || digit(c)) {
      out.kind = Json::number;
      return number_value(out.text);
    }
    out.kind = Json::literal;
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        out.text = word;
        return true;
      }
    }
    return false;
  }

  bool object_value(Json& out, int depth) {
    out.kind = Json::object;
    take('{');
    blanks();
    if (take('}')) return true;
    for (;;) {
      blanks();
      std::string key;
      Json item;
      if (peek() != '"' || !string_value(key)) return false;
      blanks();
      if (!take(':')) return false;
      blanks();
      if (!value(item, depth + 1)) return false;
      out.keys.push_back(std::move(key));
      out.items.push_back(std::move(item));
      blanks();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array_value(Json& out, int depth) {
    out.kind = Json::array;
    take('[');
    blanks();
    if (take(']')) return true;
    for (;;) {
      blanks();
      Json item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      blanks();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool number_value(std::string& out) {
    const std::size_t start = at_;
    take('-');
    if (!take('0')) {
      if (!digit(peek()) || !more()) return false;
      while (more() && digit(peek())) ++at_;
    }
    if (take('.')) {
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++at_;
    }
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++at_;
    }
    out = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool hex4(std::uint32_t& cp) {
    if (at_ + 4 > text_.size()) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      int v = -1;
      if (digit(h)) v = h - '0';
      if (h >= 'a' && h <= 'f') v = h - 'a' + 10;
      if (h >= 'A' && h <= 'F') v = h - 'A' + 10;
      if (v < 0) return false;
      cp = cp << 4 | static_cast<std::uint32_t>(v);
    }
    return true;
  }

  // One raw UTF-8 character, well formed (no overlong form, no surrogate).
  bool raw_character(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at_ + length > text_.size()) return false;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      cp = cp << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  bool string_value(std::string& out) {
    out.clear();
    take('"');
    for (;;) {
      if (!more()) return false;
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        if (!raw_character(out)) return false;
        continue;
      }
      ++at_;
      if (!more()) return false;
      const char e = text_[at_++];
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meant = "\"\\/\b\f\n\r\t";
      if (simple.find(e) != std::string_view::npos) {
        out += meant[simple.find(e)];
        continue;
      }
      if (e != 'u') return false;
      std::uint32_t cp = 0;
      if (!hex4(cp)) return false;
      if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      put_utf8(out, cp);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The code points of well-formed UTF-8 (the checks have made sure it is).
inline std::vector<std::uint32_t> code_points(std::string_view utf8) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// A character that changes how a reader sees the text after it: a C0 or C1
// control, DEL, a line or paragraph separator, a mark or override of the
// writing direction.
inline bool shapes_the_text(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Text a reader sees as one plain line: UTF-8, and none of the above.
inline void require_plain_line(std::string_view text) {
  Json as_string;
  // Through the strict reader, as a JSON string of those raw bytes, for its
  // UTF-8 check; a quote or backslash is no concern here.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  require(StrictJson(quoted).read_whole(as_string));
  for (std::uint32_t cp : code_points(text)) require(!shapes_the_text(cp));
}

// Bytes that go out as JSON: valid, and not one control byte raw in them, not
// even the blanks between values nor a C1 control's UTF-8.
inline Json require_clean_json(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    require(c >= 0x20 && c != 0x7F);
    if (c == 0xC2 && i + 1 < body.size()) {
      const auto next = static_cast<unsigned char>(body[i + 1]);
      require(next < 0x80 || next > 0x9F);
    }
  }
  Json parsed;
  require(StrictJson(body).read_whole(parsed));
  return parsed;
}

inline const Json& member(const Json& object, std::string_view key) {
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    if (object.keys[i] == key) return object.items[i];
  }
  broken();
}

// Discord's text: every character of its markup is escaped with a backslash
// but for the two "**" around the user, and a backslash escapes only those.
inline void require_discord_markup(std::string_view text) {
  const std::string_view markup = "\\*_~`|<>[]()#@";
  int stars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      require(i + 1 < text.size() && markup.find(text[i + 1]) != std::string_view::npos);
      ++i;
      continue;
    }
    if (text[i] == '*') {
      ++stars;
      continue;
    }
    require(markup.find(text[i]) == std::string_view::npos);
  }
  require(stars == 4);
}

// Slack's text: no "<" that could open a mention or link, and every "&" an
// entity of the three it takes.
inline void require_slack_markup(std::string_view text) {
  require(text.find('<') == std::string_view::npos && text.find('>') == std::string_view::npos);
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const std::string_view rest = text.substr(at);
    require(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"));
  }
}

// The call's object as a JSON value holds exactly the call's fields.
inline void require_same_object(const Json& object, const CallObject& call) {
  require(object.kind == Json::object && object.keys.size() == call.fields.size());
  for (std::size_t i = 0; i < call.fields.size(); ++i) {
    const CallField& f = call.fields[i];
    const Json& value = object.items[i];
    require(object.keys[i] == f.key);
    switch (f.kind) {
      case ValueKind::string:
        require(value.kind == Json::string && value.text == f.text);
        break;
      case ValueKind::number:
        require(value.kind == Json::number && value.text == f.text);
        break;
      case ValueKind::boolean:
      case ValueKind::null:
        require(value.kind == Json::literal && value.text == f.raw);
        break;
    }
  }
}

// Every body of every format, the journal's summary and the command's
// environment, for a call the reader took.
inline void require_sound_outputs(const CallObject& call) {
  // The object itself, as the state keeps it and the command reads it.
  require_same_object(require_clean_json(call.line), call);

  const Json json_body = require_clean_json(message_body(Format::json, call));
  require_same_object(json_body, call);

  const Json discord = require_clean_json(message_body(Format::discord, call));
  require(discord.kind == Json::object && discord.keys.size() == 2);
  const Json& content = member(discord, "content");
  require(content.kind == Json::string);
  require_plain_line(content.text);
  require_discord_markup(content.text);
  const Json& mentions = member(discord, "allowed_mentions");
  require(mentions.kind == Json::object && mentions.keys.size() == 1);
  require(member(mentions, "parse").kind == Json::array && member(mentions, "parse").items.empty());

  const Json slack = require_clean_json(message_body(Format::slack, call));
  require(slack.kind == Json::object && slack.keys.size() == 1);
  require(member(slack, "text").kind == Json::string);
  require_plain_line(member(slack, "text").text);
  require_slack_markup(member(slack, "text").text);

  const Json matrix = require_clean_json(message_body(Format::matrix, call));
  require(matrix.kind == Json::object && matrix.keys.size() == 3);
  require(member(matrix, "msgtype").text == "m.text");
  require(member(matrix, "m.mentions").kind == Json::object);
  require(member(matrix, "m.mentions").keys.empty());
  require(member(matrix, "body").kind == Json::string);
  require_plain_line(member(matrix, "body").text);

  require_plain_line(call_summary(call));

  // One variable a name, each TSC_ and capitals, digits and "_", none of
  // tsc-notify's own, each value a plain line.
  std::set<std::string> names;
  for (const std::string& setting : call_environment(call)) {
    const std::size_t equals = setting.find('=');
    require(equals != std::string::npos);
    const std::string name = setting.substr(0, equals);
    require(name.size() > 4 && name.starts_with("TSC_") && !name.starts_with("TSC_NOTIFY_"));
    require(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos);
    require(names.insert(name).second);
    const std::string value = setting.substr(equals + 1);
    require(value.find('\0') == std::string::npos);
    require_plain_line(value);
  }
}

}  // namespace tsc::notify::fuzz
