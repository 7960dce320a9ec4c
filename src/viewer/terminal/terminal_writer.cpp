#include "viewer/terminal/terminal_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tsc::viewer {

namespace {

constexpr int kCols = CellGrid::kCols;
// Unchanged cells up to this many between two changed ones are written again
// instead of moving the cursor over them: it costs no more.
constexpr int kRewriteGap = 4;

}  // namespace

TerminalWriter::TerminalWriter(const TerminalCodes& codes, int first_scroll_row,
                               int last_scroll_row)
    : codes_(&codes), first_scroll_row_(first_scroll_row), last_scroll_row_(last_scroll_row) {}

void TerminalWriter::forget() {
  known_.fill(false);
  cleared_ = false;
  col_ = 0;
  row_ = 0;
  style_known_ = false;
}

std::string TerminalWriter::release(int rows) {
  std::string out;
  if (region_set_) out = codes_->region(1, rows);
  region_set_ = false;
  forget();
  return out;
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
  const bool blank = terminal_style(cell.attr, codes_->depth()).blank;
  return codes_->glyph(blank ? ' ' : cell.ch);
}

bool TerminalWriter::erases_in(std::uint8_t attr) const {
  if (codes_->erase_to_end().empty() || codes_->depth() == ColourDepth::none) return false;
  const TerminalStyle st = terminal_style(attr, codes_->depth());
  return !st.reverse && !st.underline;
}

void TerminalWriter::set_style(std::string& out, std::uint8_t attr) {
  if (style_known_ && style_attr_ == attr) return;
  const TerminalStyle to = terminal_style(attr, codes_->depth());
  if (style_known_) {
    const TerminalStyle from = terminal_style(style_attr_, codes_->depth());
    if (from.bold == to.bold && from.reverse == to.reverse && from.underline == to.underline) {
      if (from.fg == to.fg && from.bg == to.bg) {
        style_attr_ = attr;
        return;
      }
      const std::string colours = codes_->colours(from, to);
      if (!colours.empty()) {
        out += colours;
        style_attr_ = attr;
        return;
      }
    }
  }
  out += codes_->style(to);
  style_attr_ = attr;
  style_known_ = true;
}

void TerminalWriter::go(std::string& out, int col, int row) {
  if (col == col_ && row == row_) return;
  std::string best = codes_->move(col, row);
  if (row == row_ && col_ > 0) {
    if (col == 1 && best.size() > 1) best = "\r";
    if (col > col_) {
      const std::string right = codes_->right(col - col_);
      if (!right.empty() && right.size() < best.size()) best = right;
    }
  } else if (col == 1 && row_ > 0 && row > row_) {
    // Line feeds move down without scrolling anywhere but on the scrolling
    // region's last row and the screen's.
    std::string feeds = "\r";
    for (int r = row_; r < row && feeds.size() < best.size(); ++r) {
      if ((region_set_ && r == last_scroll_row_) || r == CellGrid::kRows) {
        feeds = best;
        break;
      }
      feeds += '\n';
    }
    if (feeds.size() < best.size()) best = feeds;
  }
  out += best;
  col_ = col;
  row_ = row;
}

bool TerminalWriter::scroll_rows(std::string& out, const CellGrid& grid, int shift) {
  if (codes_->index().empty() || codes_->reverse_index().empty()) return false;
  if (!region_set_) {
    const std::string region = codes_->region(first_scroll_row_, last_scroll_row_);
    if (region.empty()) return false;
    out += region;
    region_set_ = true;
    col_ = 0;
    row_ = 0;
  }
  // The rows that come in are blank in the current background: make it the
  // one they are to be filled with.
  const int incoming = shift > 0 ? last_scroll_row_ : first_scroll_row_;
  const std::uint8_t fill = grid.at(kCols, incoming).attr;
  set_style(out, fill);
  const int steps = shift > 0 ? shift : -shift;
  go(out, 1, shift > 0 ? last_scroll_row_ : first_scroll_row_);
  for (int i = 0; i < steps; ++i) out += shift > 0 ? codes_->index() : codes_->reverse_index();

  // Move what is known of the rows along with the terminal.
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
      known_[index_of(col, row)] = erases_in(fill);
    }
  };
  if (shift > 0) {
    for (int row = top; row + shift <= bottom; ++row) copy_row(row, row + shift);
    for (int row = bottom - shift + 1; row <= bottom; ++row) blank_row(row);
  } else {
    for (int row = bottom; row + shift >= top; --row) copy_row(row, row + shift);
    for (int row = top; row < top - shift; ++row) blank_row(row);
  }
  return true;
}

// The first column of the blanks of one attribute that end the row and that
// an erase is worth writing for; kCols + 1 when there are none, or when what
// the terminal shows there is already right.
int TerminalWriter::erasable_tail(const CellGrid& grid, int row) const {
  const Cell last = grid.at(kCols, row);
  if (last.ch != ' ' || !erases_in(last.attr)) return kCols + 1;
  int tail = kCols;
  while (tail > 1 && grid.at(tail - 1, row) == last) --tail;
  int last_changed = 0;
  for (int col = tail; col <= kCols; ++col) {
    const int i = index_of(col, row);
    if (!known_[i] || !(shown_[i] == last)) last_changed = col;
  }
  // An erase costs three bytes; a change of fewer blanks is cheaper written.
  if (last_changed == 0 || last_changed - tail < 3) return kCols + 1;
  return tail;
}

// Brings the cursor from col_ to col on this row by writing the cells in
// between again, when they are few and in the colours already set.
void TerminalWriter::rewrite_gap(std::string& out, const CellGrid& grid, int col, int row) {
  if (row_ != row || col_ <= 0 || col <= col_ || col - col_ > kRewriteGap) return;
  const std::uint8_t attr = grid.at(col, row).attr;
  if (!style_known_ || style_attr_ != attr) return;
  for (int c = col_; c < col; ++c) {
    if (grid.at(c, row).attr != attr) return;
  }
  for (int c = col_; c < col; ++c) {
    out += shown_glyph(grid.at(c, row));
    shown_[index_of(c, row)] = grid.at(c, row);
    known_[index_of(c, row)] = true;
  }
  col_ = col;
}

void TerminalWriter::write_row(std::string& out, const CellGrid& grid, int row) {
  const int tail = erasable_tail(grid, row);
  for (int col = 1; col < tail; ++col) {
    const int i = index_of(col, row);
    const Cell& cell = grid.at(col, row);
    if (known_[i] && shown_[i] == cell) continue;
    rewrite_gap(out, grid, col, row);
    go(out, col, row);
    set_style(out, cell.attr);
    out += shown_glyph(cell);
    shown_[i] = cell;
    known_[i] = true;
    // The cursor stays on the last column after writing there.
    col_ = col < kCols ? col + 1 : 0;
  }
  if (tail > kCols) return;
  const Cell last = grid.at(kCols, row);
  go(out, tail, row);
  set_style(out, last.attr);
  out += codes_->erase_to_end();
  for (int col = tail; col <= kCols; ++col) {
    shown_[index_of(col, row)] = last;
    known_[index_of(col, row)] = true;
  }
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
  if (grid.cursor_shape.visible() && CellGrid::on_screen(grid.cursor_col, grid.cursor_row)) {
    go(out, grid.cursor_col, grid.cursor_row);
  }
}

std::string TerminalWriter::update(const CellGrid& grid) {
  std::string out;
  if (!cleared_) {
    style_known_ = false;
    out += codes_->clear();
    known_.fill(false);
    cleared_ = true;
    col_ = 1;
    row_ = 1;
    write_rows(out, grid);
    return out;
  }
  bool text_moved = false;
  for (int row = first_scroll_row_; row <= last_scroll_row_ && !text_moved; ++row) {
    if (!row_matches(grid, row, row)) text_moved = true;
  }
  TerminalWriter plain(*this);
  plain.write_rows(out, grid);
  if (!text_moved) {
    *this = plain;
    return out;
  }
  // Try moving the rows by the distances that bring the most rows where the
  // terminal already shows them, writing what is left to write after each,
  // and keep the cheapest; a page key keeps one row and blanks the rest for
  // nothing more than a few line feeds.
  TerminalWriter best = plain;
  for (const int shift : likely_shifts(grid)) {
    TerminalWriter trial(*this);
    std::string bytes;
    if (!trial.scroll_rows(bytes, grid, shift)) break;
    trial.write_rows(bytes, grid);
    if (bytes.size() < out.size()) {
      out = std::move(bytes);
      best = trial;
    }
  }
  *this = best;
  return out;
}

}  // namespace tsc::viewer
