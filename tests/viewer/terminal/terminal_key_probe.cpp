// A small program for the terminal key tests: it shows, on row 1, the PC key the
// back end made of each key the terminal sent, numbered, until an ordinary q.
#include <cstdio>
#include <string>

#include "viewer/screen/cell_grid.h"
#include "viewer/terminal/terminal_session.h"

namespace {

void write_row(tsc::viewer::CellGrid& g, const std::string& text) {
  for (int col = 1; col <= tsc::viewer::CellGrid::kCols; ++col) {
    const std::size_t i = static_cast<std::size_t>(col - 1);
    g.at(col, 1).ch = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
  }
}

int run() {
  tsc::viewer::TerminalSession terminal;
  if (terminal.start() != tsc::viewer::SessionStart::started) return 1;
  tsc::viewer::CellGrid grid;
  write_row(grid, "ready");
  for (int n = 1;; ++n) {
    const tsc::viewer::Key k = terminal.read_key(grid);
    if (!k.extended && k.code == 'q') break;
    char text[40];
    std::snprintf(text, sizeof text, "#%d key %02X %s", n, k.code, k.extended ? "ext" : "ord");
    write_row(grid, text);
  }
  terminal.stop();
  return 0;
}

}  // namespace

int main() {
  return run();
}
