#pragma once
// Terminal description strings as bytes that can be written directly, for the
// sequences a signal handler sends when it gives the terminal back.

#include <string>
#include <string_view>

namespace tsc::viewer {

// A terminal description's string without its padding delays ("$<5>"), which
// only the library's own output routine knows how to send.
std::string strip_padding(std::string_view capability);

}  // namespace tsc::viewer
