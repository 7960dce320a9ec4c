/*
 * Builds a fixed table of coloured rows once and writes stretches of it to a console. The stage
 * constants in the header address the table by row number, so adding or removing a row here means
 * adjusting them too.
 */
#include "generator/progress_screen.h"

#include <string_view>

#include "shared/console.h"
#include "shared/pc_colour.h"

namespace tsc::generator {
namespace {

using namespace pc;

std::string indented(std::size_t blanks, std::string_view text) {
  return std::string(blanks, ' ') + std::string(text);
}

std::vector<ProgressRow> build_rows() {
  const std::string shade = banner_rule();
  const std::string blank_row = banner_row("");
  // A row's position here is its number: "Reading Activity log." is row 12, "MAKING DISPLAY
  // SCREEN" row 14.
  return {
      {kLightMagenta, ""},
      {kLightMagenta, shade},
      {kYellow, ""},
      {kYellow, banner_row(indented(20, "BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS"))},
      {kYellow, ""},
      {kMagenta, centred_banner_row(
                     "Reads the board's activity log and lists today's callers, one row a call,")},
      {kMagenta, blank_row},
      {kLightCyan,
       centred_banner_row("in a framed, coloured display screen for the callers who come next.")},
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
  // Built on the first call and kept from then on, so the returned reference stays valid between
  // calls.
  static const std::vector<ProgressRow> rows = build_rows();
  return rows;
}

void show_progress_rows(Console& console, int first, int last) {
  const std::vector<ProgressRow>& rows = progress_rows();
  // Both bounds must lie in 1 to 18, as row - 1 indexes the vector directly; first greater than
  // last writes nothing.
  for (int row = first; row <= last; ++row) {
    const ProgressRow& r = rows[static_cast<std::size_t>(row - 1)];
    console.set_colour(r.colour);
    console.write_line(r.text);
  }
}

}  // namespace tsc::generator
