// tsc-doc with a terminal session whose first key wait fails with a failure
// nothing in the viewer catches, once the screen is full and the keyboard raw:
// the test that the terminal still comes back starts this in place of the
// shipped program, which has no such failure in it.
#include <new>

#include "viewer/program.h"

namespace {

class FailingAtKey : public tsc::viewer::TerminalSession {
 public:
  tsc::viewer::Key read_key(const tsc::viewer::CellGrid& grid) override {
    key_waiting(grid);  // shows the screen, as a real key wait does first
    throw std::bad_alloc();
  }
};

}  // namespace

int main(int argc, char** argv) {
  FailingAtKey terminal;
  return tsc::viewer::run(argc, argv, terminal);
}
