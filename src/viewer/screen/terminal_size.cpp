/*
 * Builds the one-line notice from the needed size and the actual one, columns before rows in both.
 */
#include "viewer/screen/terminal_size.h"

namespace tsc::viewer {

std::string small_terminal_notice(int cols, int rows) {
  return "tsc-doc needs a terminal of at least " + std::to_string(kNeededCols) + " x " +
         std::to_string(kNeededRows) + "; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".";
}

}  // namespace tsc::viewer
