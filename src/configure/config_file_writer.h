#pragma once
// The configuration file the callers display generator reads at every run:
// the local-mode switch, a reserved number and the message line.

#include <string_view>

#include "shared/dos_file.h"

namespace tsc::configure {

inline constexpr std::string_view kConfigFileName = "BBSTSC.CFG";

// Writes the three lines: "ON" or "OFF", the reserved 0, the message line.
void write_config_file(OutputFile& out, std::string_view local_mode, std::string_view message);

}  // namespace tsc::configure
