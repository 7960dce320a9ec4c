// Any bytes as a display file: the screen is built and every writer runs on
// it without a crash, the screen keeps its shape, and in the web page every
// tag after the head is one the page writes itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "show/ansi_art.h"
#include "show/html_page.h"
#include "show/render_display.h"
#include "show/terminal_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tsc::show::ScreenModel screen = tsc::show::render_display(bytes, "11/02/26");
  for (const tsc::show::Row& row : screen.rows) {
    if (row.cells.size() > tsc::show::kScreenColumns) __builtin_trap();
  }
  for (const tsc::show::Pause& pause : screen.pauses) {
    if (pause.row > screen.rows.size() || pause.column > tsc::show::kScreenColumns) {
      __builtin_trap();
    }
  }
  tsc::show::terminal_pieces(screen, true);
  tsc::show::terminal_pieces(screen, false);
  tsc::show::ansi_art(screen);
  const std::string page = tsc::show::html_page(screen, bytes.substr(0, 16));
  const std::size_t title = page.find("<title>") + 7;
  if (page.find('<', title) != page.find("</title>", title)) __builtin_trap();
  constexpr std::string_view kTags[] = {
      "<pre class=\"screen\">", "</pre>", "<span class=\"a", "</span>", "</body>", "</html>"};
  for (std::size_t at = page.find("<body>\n") + 7; (at = page.find('<', at)) != std::string::npos;
       ++at) {
    bool known = false;
    for (std::string_view tag : kTags) known = known || page.compare(at, tag.size(), tag) == 0;
    if (!known) __builtin_trap();
  }
  return 0;
}
