#include "configure/ask.h"

#include "configure/typed_answer.h"
#include "shared/run_time_stop.h"

namespace tsc::configure {
namespace {

constexpr std::string_view kRedo = "Redo from start";

// Shows the prompt and takes one typed line. When nothing echoes the typing
// (answers from a pipe or a file), the line is written as it was taken, so the
// screen reads as if it had been typed.
std::string typed_line(Console& console, AnswerInput& input, std::string_view prompt,
                       SourcePlace where) {
  const bool at_row_start = console.at_line_start();
  const std::string shown = std::string(prompt) + "? ";
  console.write(shown);
  std::optional<std::string> line = input.read_line();
  if (!line) throw RunTimeStop(kInputPastEnd, where);
  if (input.echoes()) {
    console.note_line_start();
    // A character the board cannot show was taken as "?": the sysop sees it so.
    if (input.last_line_replaced() && at_row_start) {
      console.retype_line(shown, *line, input.last_line_typed());
    }
  } else {
    console.write_line(*line);
  }
  return *line;
}

}  // namespace

std::string ask_text(Console& console, AnswerInput& input, std::string_view prompt,
                     SourcePlace where) {
  for (;;) {
    TextAnswer answer = parse_text_answer(typed_line(console, input, prompt, where));
    if (answer.accepted) return answer.value;
    console.write_line(kRedo);
  }
}

double ask_number(Console& console, AnswerInput& input, std::string_view prompt,
                  SourcePlace where) {
  for (;;) {
    NumberAnswer answer = parse_number_answer(typed_line(console, input, prompt, where));
    if (answer.accepted) return answer.value;
    console.write_line(kRedo);
  }
}

}  // namespace tsc::configure
