#pragma once
// A display file as tsc-show publishes it for others to read: the web page and
// the ANSI art, titled with the file's name and showing the date that @DATE@
// stands for. tsc-post writes the same two files of the list it has just put
// on the board's screen through these, so both programs give the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "show/screen_model.h"

namespace tsc::show {

struct Publication {
  ScreenModel screen;  // the display file as callers see it
  std::string title;   // the display file's name, without its directory
  std::string date;    // what @DATE@ shows: MM/DD/YY
};

// The display file at `path`, whose bytes are `bytes`, with `date` for @DATE@.
Publication publication(std::string_view bytes, const std::string& path, std::string_view date);

// The web page, asking the browser to load it again every `refresh_seconds`
// when that is above 0.
std::string web_page(const Publication& shown, int refresh_seconds);

// The ANSI art file, with its SAUCE record.
std::string art_file(const Publication& shown);

// Why bytes of this size are no display file, or "" when they may be one: a
// display file is a screen or a few of text, and reading /dev/zero by mistake
// must end.
constexpr std::size_t kMaxDisplayFileBytes = 1 << 20;
std::string size_problem(std::size_t bytes);

}  // namespace tsc::show
