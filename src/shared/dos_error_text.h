#pragma once
// The failure texts the generator and the configuration program show for a
// failed file or console call, by the errno of the call: the words the board's
// sysop knows from DOS.

#include <string_view>

namespace tsc {

// The text for a failed read, write or close with this errno.
const char* dos_error_text(int err);

// The text for a failed open or create of `path` with this errno: a missing
// directory is "Path not found", a missing file "File not found".
const char* dos_open_error_text(int err, std::string_view path);

}  // namespace tsc
