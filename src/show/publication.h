#pragma once
// A display file as tsc-show publishes it for others to read: the web page and
// the ANSI art, titled with the file's name and showing the date that @DATE@
// stands for. tsc-post writes the same files of the list it has just put on
// the board's screen through these, so both programs give the same bytes.
//
// The kinds of file are one table, kOutputFormats: the option that asks for
// one, the name messages give it, and how its bytes are made. tsc-show's and
// tsc-post's command lines, tsc-post's run and its --check each loop over it,
// so a new kind is a new row and a function that makes its bytes.

#include <array>
#include <cstddef>
#include <iterator>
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

// What the files take from the command line besides the display file.
struct OutputSettings {
  int refresh_seconds = 0;  // the web page asks the browser to load it again so often; 0: never
};

// The web page, asking the browser to load it again every refresh_seconds
// when that is above 0.
std::string web_page(const Publication& shown, const OutputSettings& settings);

// The ANSI art file, with its SAUCE record.
std::string art_file(const Publication& shown, const OutputSettings& settings);

// One kind of file made of a display file.
struct OutputFormat {
  std::string_view option;  // the option that names the file: "--html"
  std::string_view name;    // what messages and --check's lines call it: "web page"
  std::string (*bytes)(const Publication& shown, const OutputSettings& settings);
};

// In the order the files are written.
inline constexpr OutputFormat kOutputFormats[] = {
    {"--html", "web page", web_page},
    {"--ansi", "ANSI art", art_file},
};
inline constexpr std::size_t kOutputCount = std::size(kOutputFormats);

// The web page's row: --refresh is for it alone.
inline constexpr std::size_t kWebPage = 0;
static_assert(kOutputFormats[kWebPage].bytes == web_page);

// The file asked for of each format, by its place in kOutputFormats; empty:
// none asked for.
using OutputPaths = std::array<std::string, kOutputCount>;

// Whether any file is asked for.
bool any_output(const OutputPaths& paths);

// The path of the format whose option is `option`, for a command line to set;
// null for any other option.
std::string* output_path(OutputPaths& paths, std::string_view option);

// Why bytes of this size are no display file, or "" when they may be one: a
// display file is a screen or a few of text, and reading /dev/zero by mistake
// must end.
constexpr std::size_t kMaxDisplayFileBytes = 1 << 20;
std::string size_problem(std::size_t bytes);

}  // namespace tsc::show
