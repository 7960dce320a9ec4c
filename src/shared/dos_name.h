#pragma once
// File names as DOS sees them: the case of the letters does not matter.

#include <string>
#include <string_view>

namespace tsc {

// The path to use for `name`: when the name's directory (the current one for a
// bare name) holds an entry equal to its last component ignoring ASCII case,
// that entry (the exact spelling wins when several match, otherwise the first in
// byte order); otherwise the name as written, so a new file gets that name.
std::string resolve_dos_name(std::string_view name);

}  // namespace tsc
