#pragma once
// The mark a board in an emulator leaves in the program directory when a call
// has ended. The board cannot start a Linux program, so its post-call batch
// only writes the mark; the host's watcher starts a run, and the run takes the
// mark away before it reads the log. A call that ends during a run leaves a
// new mark, which starts one more run.

#include <string>
#include <string_view>
#include <utility>

#include "post/command_line.h"

namespace tsc::post {

inline constexpr std::string_view kMarkerName = "CALLDONE.FLG";

// Whether the directory holds the mark, in any spelling of its name.
bool marker_present(const std::string& dir);

// Removes every spelling of the mark from the directory; false when there was
// none (another run took it first).
bool take_marker(const std::string& dir);

// The mark a --marker run has found. The run removes it once it holds its
// lock. A run that fails before that (the program directory or the lock out
// of reach) removes it on its way out all the same: the watcher starts a run
// as long as a mark is there, and would start the failing run again and
// again. The failure itself is reported as the run's one line.
class FoundMark {
 public:
  explicit FoundMark(std::string dir) : dir_(std::move(dir)) {}
  // Takes the mark, quietly, when nothing did yet.
  ~FoundMark();
  FoundMark(const FoundMark&) = delete;
  FoundMark& operator=(const FoundMark&) = delete;

  // take_marker, under the run's lock.
  bool take();
  // After a failed run: takes the mark when nothing did yet. False when it
  // could not be removed and is still there.
  bool taken_after_failure();

 private:
  std::string dir_;
  bool done_ = false;  // taken, or tried after a failure
};

// The board's post-call batch that leaves the mark, for the program directory
// as the board sees it (a DOS path). Code page 437 text, CR LF line ends.
std::string board_batch_text(std::string_view program_dir);

// Whether bytes are a batch of that kind (for any directory), which may be
// written again without losing anything of the sysop's.
bool is_board_batch(std::string_view bytes);

// --write-board-batch: writes the board's batch to the file the options name,
// for the program directory as the board sees it (a DOS --program-dir, else
// the answer in POSTCALL.BAT), without losing a batch file of the sysop's own.
// Returns the Linux path written; StepFailure otherwise.
std::string write_board_batch(const PostOptions& options, const std::string& program_dir,
                              const std::string& cwd);

}  // namespace tsc::post
