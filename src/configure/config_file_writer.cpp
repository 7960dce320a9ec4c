#include "configure/config_file_writer.h"

#include "shared/print_line.h"

namespace tsc::configure {

void write_config_file(OutputFile& out, std::string_view local_mode, std::string_view message) {
  print_text_line(out, local_mode);
  // Reserved: the generator reads a number here and ignores it.
  print_number_line(out, 0);
  print_text_line(out, message);
}

}  // namespace tsc::configure
