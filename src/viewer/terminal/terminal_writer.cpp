#include "viewer/terminal/terminal_writer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tsc::viewer {

namespace {

// Where the cursor rests on a terminal that cannot hide it: the start of the
// status line, out of the text's way and one carriage return from most of
// what changes there.
constexpr int kParkCol = 1;
constexpr int kParkRow = CellGrid::kRows;

}  // namespace

TerminalWriter::TerminalWriter(const TerminalCodes& codes, int first_scroll_row,
                               int last_scroll_row)
    : codes_(&codes), first_scroll_row_(first_scroll_row), last_scroll_row_(last_scroll_row) {}

void TerminalWriter::set_size(int cols, int rows) {
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  forget();
}

void TerminalWriter::forget() {
  known_.fill(false);
  cleared_ = false;
  col_ = 0;
  row_ = 0;
  style_known_ = false;
}

std::string TerminalWriter::enter() const {
  return codes_->smcup + codes_->smkx;
}

std::string TerminalWriter::clear_screen() const {
  std::string out = codes_->sgr0;
  if (!codes_->csr.empty()) out += codes_->region(1, rows_);
  if (!codes_->clear.empty()) return out + codes_->clear;
  for (int row = 1; row <= rows_; ++row) out += codes_->move(1, row) + codes_->el;
  return out + codes_->move(1, 1);
}

std::string TerminalWriter::notice(std::string_view text) {
  std::string out;
  hide_cursor(out);
  out += clear_screen();
  out += text;
  forget();
  region_set_ = false;
  return out;
}

std::string TerminalWriter::leave() const {
  std::string out = clear_screen() + codes_->move(1, rows_);
  if (codes_->hides_cursor()) out += codes_->cnorm;
  return out + codes_->rmkx + codes_->rmcup;
}

std::string TerminalWriter::release() {
  std::string out = leave();
  after_leave();
  return out;
}

void TerminalWriter::after_leave() {
  forget();
  region_set_ = false;
  cursor_shown_ = true;
}

bool TerminalWriter::row_matches(const CellGrid& grid, int row, int shown_row) const {
  for (int col = 1; col <= kCols; ++col) {
    const int i = index_of(col, shown_row);
    if (!known_[i] || !(shown_[i] == grid.at(col, row))) return false;
  }
  return true;
}

// A character in the colour of its background does not show: a blank is
// drawn, so that no terminal shows it anyway.
const std::string& TerminalWriter::shown_glyph(const Cell& cell) const {
  const bool blank = terminal_style(cell.attr, codes_->depth).blank;
  return codes_->glyphs[blank ? ' ' : cell.ch];
}

// Whether blanks erased in this attribute's style look as its written blanks
// do: in its background where the terminal erases in the current one, and
// anywhere without colours, where the only background is the terminal's own.
bool TerminalWriter::erases_in(std::uint8_t attr) const {
  const TerminalStyle st = terminal_style(attr, codes_->depth);
  if (st.reverse || st.underline) return false;
  return codes_->depth == ColourDepth::none || codes_->back_colour_erase;
}

// The erase of the row from col to column 80, and no further: the whole rest
// of the row only where the terminal is 80 columns wide.
std::string TerminalWriter::erase_from(int col) const {
  if (cols_ == kCols && !codes_->erase_to_end().empty()) return codes_->erase_to_end();
  return codes_->erase_cells(kCols - col + 1);
}

void TerminalWriter::plain_style(std::string& out) {
  out += codes_->sgr0;
  style_known_ = true;
  plain_ = true;
}

void TerminalWriter::set_style(std::string& out, std::uint8_t attr) {
  if (style_known_ && !plain_ && style_attr_ == attr) return;
  const TerminalStyle to = terminal_style(attr, codes_->depth);
  if (style_known_) {
    const TerminalStyle from =
        plain_ ? TerminalStyle{} : terminal_style(style_attr_, codes_->depth);
    const bool same = from.fg == to.fg && from.bg == to.bg && from.bold == to.bold &&
                      from.reverse == to.reverse && from.underline == to.underline;
    // Attributes can be added one by one, but only all be taken off at once.
    const bool adds = (!from.bold || to.bold) && (!from.reverse || to.reverse) &&
                      (!from.underline || to.underline);
    const std::string added = same || !adds ? std::string() : codes_->added(from, to);
    if (same || !added.empty()) {
      out += added;
      plain_ = false;
      style_attr_ = attr;
      return;
    }
  }
  out += codes_->style(to);
  style_known_ = true;
  plain_ = false;
  style_attr_ = attr;
}

std::string TerminalWriter::cheapest_move(int col, int row) const {
  std::string best = codes_->move(col, row);
  if (row_ == 0) return best;
  // Up or down to the row, keeping the column; "" for none.
  std::vector<std::string> vertical;
  if (row == row_) vertical.emplace_back();
  if (row > row_) {
    // A line feed scrolls on the last row of the scrolling region and of the
    // screen; anywhere else it only moves down.
    bool feeds = true;
    for (int r = row_; r < row; ++r) {
      if ((region_set_ && r == last_scroll_row_) || r == rows_) feeds = false;
    }
    if (feeds) vertical.emplace_back(static_cast<std::size_t>(row - row_), '\n');
  }
  // A cursor up that is a reverse index scrolls on the region's first row.
  if (row < row_ && !codes_->cuu1.empty() && codes_->cuu1 != codes_->ri) {
    std::string ups;
    for (int r = row; r < row_; ++r) ups += codes_->cuu1;
    vertical.push_back(ups);
  }
  if (row != row_ && !codes_->row(row).empty()) vertical.push_back(codes_->row(row));
  // Along the row to the column; "" for none.
  std::vector<std::string> horizontal;
  const auto along = [&](std::string h) {
    if (!h.empty()) horizontal.push_back(std::move(h));
  };
  if (col_ != 0 && col == col_) horizontal.emplace_back();
  if (col == 1) along("\r");
  if (col_ != 0 && col > col_) along(codes_->right(col - col_));
  if (col_ != 0 && col < col_) along(codes_->left(col_ - col));
  if (col > 1 && !codes_->right(col - 1).empty()) along("\r" + codes_->right(col - 1));
  along(codes_->column(col));
  for (const std::string& v : vertical) {
    for (const std::string& h : horizontal) {
      if (best.empty() || v.size() + h.size() < best.size()) best = v + h;
    }
  }
  return best;
}

void TerminalWriter::go(std::string& out, int col, int row) {
  if (col == col_ && row == row_) return;
  // Some terminals draw a move with attributes on as a smear of them.
  if (!codes_->moves_in_style && !(style_known_ && plain_)) plain_style(out);
  out += cheapest_move(col, row);
  col_ = col;
  row_ = row;
}

void TerminalWriter::mark(int col, int row, const Cell& cell) {
  shown_[index_of(col, row)] = cell;
  known_[index_of(col, row)] = true;
}

// The cursor after a character written in column col.
void TerminalWriter::after_writing(int col) {
  if (col < kCols) {
    col_ = col + 1;
    return;
  }
  // After the last column it stays, waits to wrap, or has wrapped already.
  col_ = 0;
  if (codes_->auto_margins && !codes_->delayed_wrap) row_ = 0;
}

// Whether writing column 80 of the row wraps at once onto a row that would
// scroll: the screen's last row, or the scrolling region's, where column 80
// is the terminal's last.
bool TerminalWriter::wraps_at_end(int row) const {
  if (!codes_->auto_margins || codes_->delayed_wrap || cols_ != kCols) return false;
  return row == rows_ || (region_set_ && row == last_scroll_row_);
}

void TerminalWriter::hide_cursor(std::string& out) {
  if (!cursor_shown_ || !codes_->hides_cursor()) return;
  out += codes_->civis;
  cursor_shown_ = false;
}

void TerminalWriter::place_cursor(std::string& out, const CellGrid& grid) {
  const bool wanted =
      grid.cursor_shape.visible() && CellGrid::on_screen(grid.cursor_col, grid.cursor_row);
  if (wanted) {
    go(out, grid.cursor_col, grid.cursor_row);
    if (!cursor_shown_) out += codes_->cnorm;
    cursor_shown_ = true;
  } else if (codes_->hides_cursor()) {
    hide_cursor(out);
  } else {
    go(out, kParkCol, kParkRow);
  }
}

bool TerminalWriter::fill_shows(std::uint8_t attr) const {
  if (codes_->depth == ColourDepth::none) return erases_in(attr);
  return codes_->back_colour_erase && cols_ == kCols && erases_in(attr);
}

// The attribute the rows that come in are to be filled with: that of the last
// cell of the first row to come in.
std::uint8_t TerminalWriter::fill_for(const CellGrid& grid, int shift) const {
  return grid.at(kCols, shift > 0 ? last_scroll_row_ : first_scroll_row_).attr;
}

// Moves what is known of the rows along with the terminal; the rows that came
// in are blank in the fill where it shows, not known elsewhere.
void TerminalWriter::shift_known_rows(int shift, std::uint8_t fill, bool filled) {
  const int top = first_scroll_row_;
  const int bottom = last_scroll_row_;
  auto copy_row = [&](int to, int from) {
    for (int col = 1; col <= kCols; ++col) {
      shown_[index_of(col, to)] = shown_[index_of(col, from)];
      known_[index_of(col, to)] = known_[index_of(col, from)];
    }
  };
  auto blank_row = [&](int row) {
    for (int col = 1; col <= kCols; ++col) {
      shown_[index_of(col, row)] = Cell{' ', fill};
      known_[index_of(col, row)] = filled;
    }
  };
  if (shift > 0) {
    for (int row = top; row + shift <= bottom; ++row) copy_row(row, row + shift);
    for (int row = bottom - shift + 1; row <= bottom; ++row) blank_row(row);
  } else {
    for (int row = bottom; row + shift >= top; --row) copy_row(row, row + shift);
    for (int row = top; row < top - shift; ++row) blank_row(row);
  }
}

// Without a scrolling region: the rows that go are deleted and as many blank
// ones inserted on the other side of the text area, which puts the status
// line back where it was.
bool TerminalWriter::move_rows_by_lines(std::string& out, int shift) {
  const int steps = std::abs(shift);
  const std::string deleted = codes_->delete_lines(steps);
  const std::string inserted = codes_->insert_lines(steps);
  if (deleted.empty() || inserted.empty()) return false;
  const int near_end = last_scroll_row_ - steps + 1;
  go(out, 1, shift > 0 ? first_scroll_row_ : near_end);
  out += deleted;
  col_ = 0;
  go(out, 1, shift > 0 ? near_end : first_scroll_row_);
  out += inserted;
  col_ = 0;
  return true;
}

bool TerminalWriter::scroll_rows(std::string& out, const CellGrid& grid, int shift) {
  const int steps = std::abs(shift);
  const std::uint8_t fill = fill_for(grid, shift);
  const bool filled = fill_shows(fill);
  // The rows that come in are blank in the current background where the
  // terminal erases in it, and on some whose description says it does not
  // (tmux): the background they are to be filled with where that shows, the
  // terminal's own everywhere else, so that no colour runs past column 80.
  const auto prepare_fill = [&] {
    if (filled) {
      set_style(out, fill);
    } else if (!(style_known_ && plain_)) {
      plain_style(out);
    }
  };
  const std::string up = shift > 0 ? codes_->scroll_up(steps) : codes_->scroll_down(steps);
  if (codes_->csr.empty() || up.empty()) {
    prepare_fill();
    if (!move_rows_by_lines(out, shift)) return false;
    shift_known_rows(shift, fill, filled);
    return true;
  }
  if (!region_set_) {
    out += codes_->region(first_scroll_row_, last_scroll_row_);
    region_set_ = true;
    col_ = 0;
    row_ = 0;
  }
  prepare_fill();
  go(out, 1, shift > 0 ? last_scroll_row_ : first_scroll_row_);
  out += up;
  shift_known_rows(shift, fill, filled);
  return true;
}

// The first column of the blanks of one attribute that end the row and that
// an erase is worth sending for; kCols + 1 when there are none, or when what
// the terminal shows there is already right.
int TerminalWriter::erasable_tail(const CellGrid& grid, int row) const {
  const Cell last = grid.at(kCols, row);
  if (shown_glyph(last) != " " || !erases_in(last.attr)) return kCols + 1;
  int tail = kCols;
  while (tail > 1 && grid.at(tail - 1, row) == last) --tail;
  const std::string erase = erase_from(tail);
  if (erase.empty()) return kCols + 1;
  int last_changed = 0;
  for (int col = tail; col <= kCols; ++col) {
    const int i = index_of(col, row);
    if (!known_[i] || !(shown_[i] == last)) last_changed = col;
  }
  // A few blanks are cheaper written than erased.
  if (last_changed == 0 || last_changed - tail + 1 <= static_cast<int>(erase.size())) {
    return kCols + 1;
  }
  return tail;
}

// Brings the cursor from col_ to col on this row by writing the cells in
// between again, when that costs no more than moving and they are in the
// style already set.
void TerminalWriter::rewrite_gap(std::string& out, const CellGrid& grid, int col, int row) {
  if (row_ != row || col_ <= 0 || col <= col_) return;
  const std::uint8_t attr = grid.at(col, row).attr;
  if (!style_known_ || plain_ || style_attr_ != attr) return;
  std::size_t bytes = 0;
  for (int c = col_; c < col; ++c) {
    if (grid.at(c, row).attr != attr) return;
    bytes += shown_glyph(grid.at(c, row)).size();
  }
  if (bytes > cheapest_move(col, row).size()) return;
  for (int c = col_; c < col; ++c) {
    out += shown_glyph(grid.at(c, row));
    mark(c, row, grid.at(c, row));
  }
  col_ = col;
}

// A run of one cell repeated from col on, up to last_col, as the character
// and the terminal's repeat, where that is shorter than writing it out.
// Returns whether it was written so.
bool TerminalWriter::write_run(std::string& out, const CellGrid& grid, int col, int row,
                               int last_col) {
  if (codes_->rep.empty()) return false;
  const Cell& cell = grid.at(col, row);
  const std::string& glyph = shown_glyph(cell);
  if (glyph.size() != 1) return false;
  int end = col;
  while (end < last_col && grid.at(end + 1, row) == cell) ++end;
  const int count = end - col + 1;
  const std::string repeated = codes_->repeat(static_cast<unsigned char>(glyph[0]), count);
  if (repeated.empty() || static_cast<int>(repeated.size()) >= count) return false;
  go(out, col, row);
  set_style(out, cell.attr);
  out += repeated;
  for (int c = col; c <= end; ++c) mark(c, row, cell);
  after_writing(end);
  return true;
}

void TerminalWriter::write_cell(std::string& out, const CellGrid& grid, int col, int row) {
  const Cell& cell = grid.at(col, row);
  go(out, col, row);
  set_style(out, cell.attr);
  out += shown_glyph(cell);
  mark(col, row, cell);
  after_writing(col);
}

// Column 80 of a row where writing it would wrap and scroll: a blank the
// terminal can erase is erased in place; anything else is written in column
// 79 and pushed into column 80 by the character written in front of it. A
// terminal that can do neither leaves the cell as it was.
void TerminalWriter::write_last_cell(std::string& out, const CellGrid& grid, int row) {
  const Cell& last = grid.at(kCols, row);
  if (shown_glyph(last) == " " && erases_in(last.attr) && !erase_from(kCols).empty()) {
    go(out, kCols, row);
    set_style(out, last.attr);
    out += erase_from(kCols);
    mark(kCols, row, last);
    return;
  }
  const TerminalCodes::Insertion insertion = codes_->insert_character();
  if (insertion.before.empty()) return;
  const Cell& before_last = grid.at(kCols - 1, row);
  go(out, kCols - 1, row);
  set_style(out, last.attr);
  out += shown_glyph(last);
  col_ = kCols;
  go(out, kCols - 1, row);
  out += insertion.before;
  set_style(out, before_last.attr);
  out += shown_glyph(before_last);
  out += insertion.after;
  mark(kCols - 1, row, before_last);
  mark(kCols, row, last);
  col_ = kCols;
}

void TerminalWriter::write_row(std::string& out, const CellGrid& grid, int row) {
  const int tail = erasable_tail(grid, row);
  const bool guarded = wraps_at_end(row);
  const int last_written = std::min(tail - 1, guarded ? kCols - 1 : kCols);
  for (int col = 1; col <= last_written; ++col) {
    const int i = index_of(col, row);
    if (known_[i] && shown_[i] == grid.at(col, row)) continue;
    rewrite_gap(out, grid, col, row);
    if (write_run(out, grid, col, row, last_written)) {
      col = col_ > 0 ? col_ - 1 : last_written;
      continue;
    }
    write_cell(out, grid, col, row);
  }
  if (tail <= kCols) {
    const Cell last = grid.at(kCols, row);
    go(out, tail, row);
    set_style(out, last.attr);
    out += erase_from(tail);
    for (int col = tail; col <= kCols; ++col) mark(col, row, last);
    return;
  }
  const int i = index_of(kCols, row);
  if (guarded && !(known_[i] && shown_[i] == grid.at(kCols, row))) write_last_cell(out, grid, row);
}

bool TerminalWriter::uniform_row(const CellGrid& grid, int row) {
  for (int col = 2; col <= kCols; ++col) {
    if (!(grid.at(col, row) == grid.at(1, row))) return false;
  }
  return true;
}

// Up to three distances the text area may have moved by, the ones that
// bring the most of its rows back onto rows the terminal shows. Rows of one
// cell repeated (empty lines) match at too many distances to tell, and do not
// count.
std::vector<int> TerminalWriter::likely_shifts(const CellGrid& grid) const {
  constexpr std::size_t kTried = 3;
  const int height = last_scroll_row_ - first_scroll_row_ + 1;
  std::vector<std::pair<int, int>> found;  // rows that match, shift
  for (int shift = 1 - height; shift < height; ++shift) {
    if (shift == 0) continue;
    int rows = 0;
    for (int row = first_scroll_row_; row <= last_scroll_row_; ++row) {
      const int from = row + shift;
      if (from < first_scroll_row_ || from > last_scroll_row_ || uniform_row(grid, row)) continue;
      if (row_matches(grid, row, from)) ++rows;
    }
    if (rows > 0) found.emplace_back(rows, shift);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int> shifts;
  for (std::size_t i = 0; i < found.size() && i < kTried; ++i) shifts.push_back(found[i].second);
  return shifts;
}

void TerminalWriter::write_rows(std::string& out, const CellGrid& grid) {
  for (int row = 1; row <= CellGrid::kRows; ++row) write_row(out, grid, row);
}

std::string TerminalWriter::update(const CellGrid& grid) {
  std::string out;
  if (!cleared_) {
    hide_cursor(out);
    out += clear_screen();
    style_known_ = true;
    plain_ = true;
    known_.fill(false);
    cleared_ = true;
    region_set_ = false;
    col_ = 1;
    row_ = 1;
    write_rows(out, grid);
    place_cursor(out, grid);
    return out;
  }
  bool text_moved = false;
  for (int row = first_scroll_row_; row <= last_scroll_row_ && !text_moved; ++row) {
    if (!row_matches(grid, row, row)) text_moved = true;
  }
  // Try moving the rows by the distances that bring the most rows where the
  // terminal already shows them, writing what is left to write after each,
  // and keep the cheapest; a page key keeps one row and blanks the rest for
  // nothing more than a scroll.
  TerminalWriter best(*this);
  std::string body;
  best.write_rows(body, grid);
  if (text_moved) {
    for (const int shift : likely_shifts(grid)) {
      TerminalWriter trial(*this);
      std::string bytes;
      if (!trial.scroll_rows(bytes, grid, shift)) break;
      trial.write_rows(bytes, grid);
      if (bytes.size() < body.size()) {
        body = std::move(bytes);
        best = trial;
      }
    }
  }
  const bool shown = cursor_shown_;
  *this = best;
  cursor_shown_ = shown;
  if (!body.empty()) hide_cursor(out);
  out += body;
  place_cursor(out, grid);
  return out;
}

}  // namespace tsc::viewer
