// tsc-show built for the tests only, with a key wait that fails: at the first
// "-- more --" it puts the keyboard in its key-at-a-time mode and throws a
// failure nothing in the program catches, so a test can see that the terminal
// still comes back. The shipped tsc-show has no such way to fail.

#include <unistd.h>

#include <new>
#include <string_view>

#include "shared/terminal_restore.h"
#include "show/program.h"

namespace {

void fail_while_keys_are_raw(std::string_view) {
  tsc::TerminalModes keys(STDIN_FILENO, tsc::key_at_a_time);
  throw std::bad_alloc();
}

}  // namespace

int main(int argc, char** argv) {
  return tsc::show::run(argc, argv, fail_while_keys_are_raw);
}
