#pragma once
// The installation dialogue: the banner, the local-mode question, the message
// line and the three paths, then BBSTSC.CFG and POSTCALL.BAT written from the
// answers. The old files stay as they were until all the answers are in and
// both new files are complete, so a run broken off changes nothing.

#include <string>

#include "configure/installation_files.h"
#include "configure/typed_answer.h"
#include "shared/console.h"

namespace tsc::configure {

struct Answers {
  std::string local_mode;  // "ON" or "OFF"
  std::string message;     // the line that heads the callers list
  PostCallPaths paths;
};

// The questions, asked below the banner.
Answers ask_questions(Console& console, AnswerInput& input);

// The whole run, from switching the display to restoring it. Returns the exit
// status; a failure is the run-time stop.
int run_dialogue(Console& console, AnswerInput& input);

}  // namespace tsc::configure
