/*
 * Runs the dialogue with answers from standard input inside run_with_stop and returns its status;
 * the command line arguments are not looked at.
 */
#include "configure/run.h"

#include "configure/answer_input.h"
#include "configure/dialogue.h"
#include "shared/console.h"
#include "shared/stop_report.h"

namespace tsc::configure {

int run(int /*argc*/, char** /*argv*/) {
  Console console = Console::for_standard_output();
  AnswerInput input = AnswerInput::for_standard_input();
  return run_with_stop(console, "TSC-CFG", [&] { return run_dialogue(console, input); });
}

}  // namespace tsc::configure
