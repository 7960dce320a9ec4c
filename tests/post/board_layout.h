#pragma once
// A scratch board for tsc-post's tests, owned by the board's user, laid out as a DOS board is on
// drive C: (a directory standing for the drive):
//   BBS/ACTIVITY.1          the board's log with today's two calls
//   BBS/TSC/BBSTSC.CFG      written by the real tsc-cfg, with POSTCALL.BAT
//   BBS/DISP/HELLO9.BBS     the display screen, holding an old list

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::post::test {

inline const std::string kOldScreen = "@CLS@An old list of callers\r\n";

class BoardLayout {
 public:
  BoardLayout();

  const std::string& drive() const { return temp_.path(); }  // what C: is
  std::string board_dir() const { return drive() + "/BBS"; }
  std::string program_dir() const { return drive() + "/BBS/TSC"; }
  std::string screen() const { return drive() + "/BBS/DISP/HELLO9.BBS"; }
  std::string log() const { return drive() + "/BBS/ACTIVITY.1"; }
  std::string drive_option() const { return "--drive=C=" + drive(); }

  // What bbstsc2 writes for the board's log and configuration as they are now,
  // run in a directory of its own.
  std::string expected_screen() const;
  // The same for a log of these bytes.
  std::string expected_screen_for(const std::string& log_bytes) const;
  // Adds one more call of today to the board's log.
  void add_call(const std::string& name) const;

 private:
  tsc::test::TempDir temp_;
};

// The board's log of today's two calls, and a log with one more call.
std::string todays_log();
std::string with_call(const std::string& log_bytes, const std::string& name);

// The command that starts tsc-post with these arguments as the board's own
// user: as root the run drops to an unprivileged user (uid 65534), so file
// permissions count as they do for the service.
std::vector<std::string> as_board_user(const std::vector<std::string>& args);

// tsc-post run so to its end, in `cwd` (empty: the program directory), with
// the settings `env` added to its environment.
tsc::test::RunResult run_post(const BoardLayout& board, const std::vector<std::string>& args,
                              const std::string& cwd = "",
                              const std::vector<std::string>& env = {});

// tsc-post started by the test's own user (root, when the suite runs as
// root) in `cwd` (empty: the program directory), run to its end.
tsc::test::RunResult run_post_as_root(const BoardLayout& board,
                                      const std::vector<std::string>& args,
                                      const std::string& cwd = "");

// The board's user by name: nobody (uid 65534) when the suite runs as root,
// else the test's own user.
std::string board_user_name();

// The whole file, or "" when it cannot be read.
std::string file_bytes(const std::string& path);
// Writes a file of the board, which belongs to the board's user.
void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace tsc::post::test
