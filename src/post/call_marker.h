#pragma once
// The mark a board in an emulator leaves in the program directory when a call
// has ended: its batch file writes the file, the host's watcher starts a run,
// and the run takes the mark away before it reads the log. A call that ends
// during a run leaves a new mark, which starts one more run.

#include <string>
#include <string_view>

namespace tsc::post {

inline constexpr std::string_view kMarkerName = "CALLDONE.FLG";

// Whether the directory holds the mark, in any spelling of its name.
bool marker_present(const std::string& dir);

// Removes every spelling of the mark from the directory; false when there was
// none (another run took it first).
bool take_marker(const std::string& dir);

}  // namespace tsc::post
