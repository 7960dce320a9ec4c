/*
 * Turns source text into the bytes it names: plain characters are copied and each brace escape
 * becomes one byte. unescape scans from left to right and hands the text between the braces to
 * byte_of_escape, which records its reason and any fragment use in the same result. The first
 * refused escape ends the scan, so error must be read before bytes, which then holds only what
 * came before that escape.
 */
#include "store_builder/source_escapes.h"

#include "viewer/store/fragment_dictionary.h"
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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte an escape body (the text between the braces) stands for, or -1 with
// the reason in error.
int byte_of_escape(std::string_view body, EscapeContext context, Unescaped& result) {
  for (const NamedByte& named : kNamedBytes) {
    if (body == named.name) return named.byte;
  }
  // Exactly two hex digits of either case: {x4a} gives 4 * 16 + 10 = 74, while {x4} falls through
  // to the unknown escape.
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
    result.uses_fragments = true;
    return b;
  }
  result.error = "unknown escape {" + std::string(body) + "}";
  return -1;
}

}  // namespace

Unescaped unescape(std::string_view text, EscapeContext context) {
  Unescaped result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      result.bytes += text[i];
      continue;
    }
    // Tested before the search for a closing brace, so {{tab} yields the plain text {tab}.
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
    // Tested on the resulting byte, so {x0d} is refused as well as {x0D}.
    if (b == 0x0D && context == EscapeContext::kManualLine) {
      result.error = "{x0D}: a CR ends a manual line and cannot stand inside one";
      return result;
    }
    result.bytes += static_cast<char>(b);
    // Leaves i on the closing brace; the loop's own step moves past it.
    i = close;
  }
  return result;
}

}  // namespace tsc::store_builder
