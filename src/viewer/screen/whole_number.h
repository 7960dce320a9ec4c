#pragma once
// The numbers the reader gives the viewer (a colour scheme on the command line,
// a page length at a prompt): an optional sign and decimal digits, nothing else.

#include <optional>
#include <string_view>

namespace tsc::viewer {

// The value of a text of an optional sign and at most 9 digits; nothing for
// any other text, the empty one included.
std::optional<int> whole_number(std::string_view text);

}  // namespace tsc::viewer
