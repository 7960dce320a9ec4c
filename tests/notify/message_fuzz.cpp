// Calls of any content, made as valid lines, so that every input reaches the
// messages: the input is pieces parted by line ends, each a field (its first
// byte picks the key, one of the generator's or a key of its own, its second
// the kind of value, the rest the text, where a byte from 0x80 up and the
// byte after it are one character up to U+3FFF, written as a \u escape or as
// raw UTF-8 by its bit 0x40), and the first byte also picks the blanks
// between values. The line reader must take each such line, and everything
// made of the call must keep the promises of call_output_checks.h.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "call_output_checks.h"

namespace {

using tsc::notify::fuzz::put_utf8;
using tsc::notify::fuzz::require;

constexpr const char* kKeys[] = {"time",     "user",      "place",    "speed",   "minutes",
                                 "messages", "downloads", "new_user", "comment", "paged",
                                 "end",      "date",      "start",    "seq",     "calls"};
constexpr char kHex[] = "0123456789abcdef";

// A piece's text as a JSON string, and in `text` what it stands for.
std::string json_text(std::string_view piece, std::string& text) {
  std::string out = "\"";
  text.clear();
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const auto b = static_cast<unsigned char>(piece[i]);
    std::uint32_t cp = b;
    bool raw = true;
    if (b >= 0x80) {
      if (i + 1 >= piece.size()) break;
      cp = (b & 0x3Fu) << 8 | static_cast<unsigned char>(piece[++i]);
      raw = (b & 0x40) != 0;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    put_utf8(text, cp);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || !raw) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[cp >> shift & 15];
    } else {
      put_utf8(out, cp);
    }
  }
  return out + "\"";
}

std::string json_number(std::string_view piece, unsigned kind) {
  std::string digits;
  for (char c : piece) {
    if (c >= '0' && c <= '9' && digits.size() < 12) digits += c;
  }
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  if (digits.empty()) digits = "0";
  std::string out = (kind & 0x80) != 0 ? "-" + digits : digits;
  if ((kind & 0x40) != 0) out += ".5";
  if ((kind & 0x20) != 0) out += "e+3";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const unsigned first = size > 0 ? data[0] : 0;
  const std::string blank = (first & 1) != 0 ? "\t" : (first & 2) != 0 ? " " : "";
  std::vector<std::string> members;
  std::set<std::string> keys = {"node"};
  bool time = false, user = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (piece.size() < 2) continue;
    const auto pick = static_cast<unsigned char>(piece[0]);
    const auto kind = static_cast<unsigned char>(piece[1]);
    std::string_view rest = piece.substr(2);
    std::string key;
    std::string key_json;
    if (pick < 0xC0) {
      key = kKeys[pick % std::size(kKeys)];
      key_json = "\"" + key + "\"";
    } else {
      const std::size_t equals = rest.find('=');
      key_json = json_text(rest.substr(0, equals), key);
      rest = equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
    }
    if (!keys.insert(key).second) continue;
    const bool must_be_text = key == "time" || key == "user";
    time = time || key == "time";
    user = user || key == "user";
    std::string text, value;
    switch (must_be_text ? 0 : kind % 5) {
      case 0:
        value = json_text(rest, text);
        break;
      case 1:
        value = json_number(rest, kind);
        break;
      case 2:
        value = "true";
        break;
      case 3:
        value = "false";
        break;
      default:
        value = "null";
    }
    members.push_back(key_json + blank + ":" + blank + value);
  }
  if (!time) members.push_back("\"time\":\"14:05\"");
  if (!user) members.push_back("\"user\":\"JOHN SMITH\"");
  members.push_back("\"node\":" + std::to_string(first % 100));
  std::string line = blank + "{";
  for (std::size_t i = 0; i < members.size(); ++i) line += (i > 0 ? "," + blank : "") + members[i];
  line += "}" + blank;

  tsc::notify::CallObject call;
  require(tsc::notify::read_call(line, call).empty());
  tsc::notify::fuzz::require_sound_outputs(call);
  return 0;
}
