#pragma once
// The post-call batch file for a board in an emulator, which cannot start a
// Linux program: it only leaves the call mark in the program directory, and
// the host's watcher does the rest. Code page 437 text, CR LF line ends.

#include <string>
#include <string_view>

namespace tsc::post {

// The batch for the program directory as the board sees it (a DOS path).
std::string board_batch_text(std::string_view program_dir);

// Whether bytes are a batch of that kind (for any directory), which may be
// written again without losing anything of the sysop's.
bool is_board_batch(std::string_view bytes);

}  // namespace tsc::post
