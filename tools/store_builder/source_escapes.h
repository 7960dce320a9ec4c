#pragma once
// The brace escapes of a manual source: how a source line that is plain text
// names a TAB, a markup code, a fragment byte or any other byte value.

#include <string>
#include <string_view>

namespace tsc::store_builder {

enum class EscapeContext {
  kManualLine,  // a line of the manual: fragment escapes allowed, CR refused
  kHeaderText,  // title, heading, section name, info line: no fragment escapes
};

struct Unescaped {
  std::string bytes;
  std::string error;            // empty when every escape was understood
  bool uses_fragments = false;  // a {f:...} escape occurred
};

Unescaped unescape(std::string_view text, EscapeContext context);

}  // namespace tsc::store_builder
