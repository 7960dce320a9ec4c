#include "generator/line_sink.h"

#include "shared/print_line.h"

namespace tsc::generator {

void PrintLineSink::write_line(std::string_view line) {
  print_text_line(file_, line);
}

}  // namespace tsc::generator
