#pragma once
// Asking one question at the console: the prompt and "? ", the typed line, and
// "Redo from start" for as long as the line holds something other than the one
// value asked for.

#include <string>
#include <string_view>

#include "configure/answer_input.h"
#include "shared/console.h"
#include "shared/source_place.h"

namespace tsc::configure {

// The end of the input is the run-time stop "Input past end of file", at the
// address of the question's own place in the dialogue.

// A text value.
std::string ask_text(Console& console, AnswerInput& input, std::string_view prompt,
                     SourcePlace where = SourcePlace::here());

// A number value.
double ask_number(Console& console, AnswerInput& input, std::string_view prompt,
                  SourcePlace where = SourcePlace::here());

}  // namespace tsc::configure
