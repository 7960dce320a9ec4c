#pragma once
// The generator's settings from BBSTSC.CFG, read item by item.

#include <string>

#include "shared/text_file.h"

namespace tsc::generator {

struct GeneratorConfig {
  std::string local_mode;    // SysOp Local Mode: exactly "ON" lists local logons as 14400 baud
  double reserved = 0;       // written by the configuration program, used by nobody
  std::string message_line;  // the sysop's line at the top of the display file
};

// Three reads: a text item, a number item, a text item. A file with fewer
// items ends the run with "Input past end of file".
GeneratorConfig read_generator_config(ByteReader& file);

}  // namespace tsc::generator
