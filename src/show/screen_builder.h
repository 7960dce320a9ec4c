#pragma once
// The cursor of the caller's 80-column screen: writing a cell, ending a line,
// clearing, waiting for a key. It builds the screen model row by row.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "show/screen_model.h"

namespace tsc::show {

class ScreenBuilder {
 public:
  // Writes one cell at the cursor; after column 80 the text goes on at the
  // start of the next row, as on the board's screen. A line of exactly 80
  // columns followed by a line end takes one row, not two.
  void put(unsigned char ch, std::uint8_t attr);
  // Moves the cursor to the start of the next row.
  void line_end();
  // Starts a fresh screen: what follows begins on a new row, marked as the top
  // of a cleared screen.
  void clear_screen();
  // The board waits for a key here.
  void pause();
  // No more "more" prompts after a screenful; pauses asked for stay.
  void stop_page_pauses() { page_pauses_ = false; }

  std::size_t column() const { return column_; }
  ScreenModel take() { return std::move(model_); }

 private:
  // Makes sure the cursor's row exists, with the board's "more" before it when
  // a screenful has been shown since the last wait or clear.
  void open_row();

  ScreenModel model_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t rows_on_page_ = 0;
  bool page_pauses_ = true;
};

}  // namespace tsc::show
