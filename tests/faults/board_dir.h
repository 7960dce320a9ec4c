#pragma once
// A board's program directory for the runs of the fault tests: today's log of
// two calls and a configuration for the generator, the worked answers for the
// configuration program.

#include <string>

#include "generator/program.h"
#include "generator_test_support.h"
#include "support/temp_dir.h"

namespace tsc::test {

inline const std::string kAnswers =
    "1\nOpen 24 hours a day\nD:\\BBS\nD:\\BBS\\DOORS\\LIST\nD:\\BBS\\DISP\\HELLO9.BBS\n";

inline void set_up_board(const TempDir& dir) {
  const std::string today = generator::run_date_text(generator::local_system_date());
  dir.write("ACTIVITY.1", generator::test::dos_text(generator::test::example_log_lines(today)));
  dir.write("BBSTSC.CFG", "OFF\r\n 0 \r\nWelcome\r\n");
  dir.write("answers", kAnswers);
}

}  // namespace tsc::test
