#pragma once
// The two files the installation writes. BBSTSC.CFG is what the callers display
// generator reads at every run: the local-mode switch, a reserved number and
// the message line. POSTCALL.BAT is the batch file the board runs after every
// call: into the generator's directory, a fresh copy of the activity log, the
// generator, the new display file over the chosen screen, and back to the
// board's directory.

#include <string>
#include <string_view>
#include <vector>

#include "shared/dos_file.h"

namespace tsc::configure {

inline constexpr std::string_view kConfigFileName = "BBSTSC.CFG";
inline constexpr std::string_view kPostCallFileName = "POSTCALL.BAT";

// Writes the three lines of BBSTSC.CFG: "ON" or "OFF", the reserved 0, the
// message line.
void write_config_file(OutputFile& out, std::string_view local_mode, std::string_view message);

struct PostCallPaths {
  std::string activity_dir;  // the board's directory, holding ACTIVITY.1
  std::string program_dir;   // the generator's directory
  std::string display_file;  // the display screen the callers list replaces
};

// The six lines of POSTCALL.BAT, the paths used exactly as the sysop typed them.
std::vector<std::string> postcall_lines(const PostCallPaths& paths);

// Writes the six lines to the batch file.
void write_postcall_batch(OutputFile& out, const PostCallPaths& paths);

}  // namespace tsc::configure
