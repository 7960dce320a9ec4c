#pragma once
// What the viewer keeps for its whole run besides the screen: the view (which
// line is at the top, how far the text is shifted, the menu entry last chosen,
// the mark of a search hit), the line range that search and output share, the
// search state and the last output file name. The pager owns one and draws its
// screen from it; the menu, the search and the output operations take it.

#include <cstdint>
#include <string>

#include "viewer/screen/platform.h"
#include "viewer/screen/screen.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

class Printer;

struct SearchState {
  std::string text{};     // as typed; the default of the next "Text to find: "
  std::string pattern{};  // text with a..z upper-cased
  bool global = true;
  bool repeat = false;  // set by the pager for the duration of a repeat search
  bool continuation_set = false;
  std::uint16_t continuation_line = 0;  // the line after the last hit
};

// A search hit marked on the screen: the manual line and the screen columns of
// the matched characters (line 0: none).
struct HitMark {
  int line = 0;
  int first_col = 0;
  int length = 0;
};

struct ViewerContext {
  ScreenState& screen;
  Platform& platform;
  ManualStore& store;

  // The manual line on screen row 2; rows 2..24 show top_line .. top_line + 22.
  std::uint16_t top_line = 1;
  // Text columns (left margin included) hidden at the left of every text row.
  std::uint8_t h_offset = 0;
  std::uint8_t menu_selection = 1;
  HitMark mark{};

  // One range for search, printing and file output.
  LineRange line_range{};
  bool line_range_set = false;

  SearchState search{};
  std::string file_name{};  // the name last typed at "Filename to send to: "

  // Where print runs go (LPT1); none in tests that do not print.
  Printer* printer = nullptr;
};

}  // namespace tsc::viewer
