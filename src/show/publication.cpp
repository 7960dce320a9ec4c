/*
 * Renders the display file once into a Publication that each output format is made from, and
 * matches options to paths by the index that kOutputFormats and OutputPaths share.
 */
#include "show/publication.h"

#include "shared/path_text.h"
#include "show/ansi_art.h"
#include "show/html_page.h"
#include "show/render_display.h"

namespace tsc::show {

Publication publication(std::string_view bytes, const std::string& path, std::string_view date) {
  return {render_display(bytes, date), file_name_of(path), std::string(date)};
}

std::string web_page(const Publication& shown, const OutputSettings& settings) {
  return html_page(shown.screen, shown.title, settings.refresh_seconds);
}

// The settings go unused, but the signature must fit the function pointer in kOutputFormats.
std::string art_file(const Publication& shown, const OutputSettings&) {
  return ansi_art_file(shown.screen, shown.title, shown.date);
}

bool any_output(const OutputPaths& paths) {
  for (const std::string& path : paths) {
    if (!path.empty()) return true;
  }
  return false;
}

// The pointer leads into `paths`, so it is good only as long as that array is.
std::string* output_path(OutputPaths& paths, std::string_view option) {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (kOutputFormats[i].option == option) return &paths[i];
  }
  return nullptr;
}

std::string size_problem(std::size_t bytes) {
  if (bytes <= kMaxDisplayFileBytes) return "";
  // 1048576 >> 20 is 1, so the text says 1 MiB; a file of exactly that size is still accepted.
  return "larger than " + std::to_string(kMaxDisplayFileBytes >> 20) +
         " MiB, too large for a display file";
}

}  // namespace tsc::show
