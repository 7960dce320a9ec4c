/*
 * Passes each line on to the borrowed file, which must outlive the sink.
 */
#include "generator/line_sink.h"

#include "shared/text_file.h"

namespace tsc::generator {

void PrintLineSink::write_line(std::string_view line) {
  print_text_line(file_, line);
}

}  // namespace tsc::generator
