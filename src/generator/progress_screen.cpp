#include "generator/progress_screen.h"

#include <string_view>

namespace tsc::generator {
namespace {

constexpr int kMagenta = 5, kLightGreen = 10, kLightCyan = 11, kLightMagenta = 13, kYellow = 14,
              kWhite = 15;
constexpr std::size_t kBannerWidth = 78;

std::string indented(std::size_t blanks, std::string_view text) {
  return std::string(blanks, ' ') + std::string(text);
}

// The banner's text lines fill the 78 columns of the blank rows below them.
std::string banner_line(std::string_view text) {
  std::string line(text);
  line.resize(kBannerWidth, ' ');
  return line;
}

std::string centred_banner_line(std::string_view text) {
  return banner_line(indented((kBannerWidth - text.size()) / 2, text));
}

std::vector<ProgressRow> build_rows() {
  const std::string shade(79, '\xB2');
  const std::string blank_row(kBannerWidth, ' ');
  return {
      {kLightMagenta, ""},
      {kLightMagenta, shade},
      {kYellow, ""},
      {kYellow, banner_line(indented(20, "BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS"))},
      {kYellow, ""},
      {kMagenta, centred_banner_line(
                     "Reads the board's activity log and lists today's callers, one row a call,")},
      {kMagenta, blank_row},
      {kLightCyan,
       centred_banner_line("in a framed, coloured display screen for the callers who come next.")},
      {kLightCyan, blank_row},
      {kLightMagenta, shade},
      {kLightMagenta, ""},
      {kLightGreen, indented(29, "Reading Activity log.")},
      {kLightGreen, ""},
      {kWhite, indented(29, "MAKING DISPLAY SCREEN")},
      {kWhite, ""},
      {kWhite, indented(33, "PLEASE WAIT...")},
      {kWhite, ""},
      {kWhite, indented(35, "DONE!  :-)")},
  };
}

}  // namespace

const std::vector<ProgressRow>& progress_rows() {
  static const std::vector<ProgressRow> rows = build_rows();
  return rows;
}

void show_progress_rows(Console& console, int first, int last) {
  const std::vector<ProgressRow>& rows = progress_rows();
  for (int row = first; row <= last; ++row) {
    const ProgressRow& r = rows[static_cast<std::size_t>(row - 1)];
    console.set_colour(r.colour);
    console.write_line(r.text);
  }
}

}  // namespace tsc::generator
