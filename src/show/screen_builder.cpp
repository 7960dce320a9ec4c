/*
 * Turns writes, line ends, clears and waits into rows of the model. row_ may stand one past the
 * last row, which open_row() creates once something is put or ended there.
 */
#include "show/screen_builder.h"

namespace tsc::show {

void ScreenBuilder::open_row() {
  if (row_ < model_.rows.size()) return;
  if (page_pauses_ && rows_on_page_ == kRowsPerPage) {
    model_.pauses.push_back({row_, 0, true});
    rows_on_page_ = 0;
  }
  model_.rows.emplace_back();
  ++rows_on_page_;
}

void ScreenBuilder::put(unsigned char ch, std::uint8_t attr) {
  // The wrap waits for the 81st cell, so a line end after cell 80 still ends that row.
  if (column_ == kScreenColumns) {
    ++row_;
    column_ = 0;
  }
  open_row();
  model_.rows[row_].cells.push_back({ch, attr});
  ++column_;
}

void ScreenBuilder::line_end() {
  open_row();
  ++row_;
  column_ = 0;
}

void ScreenBuilder::clear_screen() {
  // A row not yet begun is used as it is, so two clears running leave no empty row and one page
  // start.
  if (row_ < model_.rows.size()) {
    ++row_;
    column_ = 0;
  }
  if (model_.page_starts.empty() || model_.page_starts.back() != row_) {
    model_.page_starts.push_back(row_);
  }
  rows_on_page_ = 0;
}

void ScreenBuilder::pause() {
  model_.pauses.push_back({row_, column_, false});
  rows_on_page_ = 0;
}

}  // namespace tsc::show
