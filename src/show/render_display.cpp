#include "show/render_display.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "shared/ascii_case.h"
#include "shared/text_file.h"

namespace tsc::show {
namespace {

// The @-codes of a display file: what the text between two "@" signs means.
enum class CodeKind { Colour, ClearScreen, Pause, NoPause, Date, Unknown };

struct MarkupCode {
  CodeKind kind = CodeKind::Unknown;
  std::uint8_t attr = 0;  // for a colour code
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code whose text (without its "@" signs) is `text`: two hexadecimal
// digits in either case name an attribute; CLS, PAUSE, NOPAUSE and DATE are the
// board's commands, in either case of a..z; anything else is Unknown and is
// shown as it stands.
MarkupCode read_markup_code(std::string_view text) {
  if (text.size() == 2) {
    int high = hex_value(text[0]);
    int low = hex_value(text[1]);
    if (high >= 0 && low >= 0) {
      return {CodeKind::Colour, static_cast<std::uint8_t>(high * 16 + low)};
    }
  }
  if (equal_ignoring_case(text, "CLS")) return {CodeKind::ClearScreen};
  if (equal_ignoring_case(text, "PAUSE")) return {CodeKind::Pause};
  if (equal_ignoring_case(text, "NOPAUSE")) return {CodeKind::NoPause};
  if (equal_ignoring_case(text, "DATE")) return {CodeKind::Date};
  return {};
}

// The cursor of the caller's 80-column screen: writing a cell, ending a line,
// clearing, waiting for a key. It builds the screen model row by row.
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

constexpr std::size_t kTabStop = 8;

// Carries out one known code; returns false for text that is no code.
bool apply_code(std::string_view text, std::string_view date, std::uint8_t& attr,
                ScreenBuilder& screen) {
  MarkupCode code = read_markup_code(text);
  switch (code.kind) {
    case CodeKind::Colour:
      attr = code.attr;
      return true;
    case CodeKind::ClearScreen:
      screen.clear_screen();
      return true;
    case CodeKind::Pause:
      screen.pause();
      return true;
    case CodeKind::NoPause:
      screen.stop_page_pauses();
      return true;
    case CodeKind::Date:
      for (char c : date) screen.put(static_cast<unsigned char>(c), attr);
      return true;
    case CodeKind::Unknown:
      return false;
  }
  return false;
}

}  // namespace

ScreenModel render_display(std::string_view bytes, std::string_view date) {
  ScreenBuilder screen;
  std::uint8_t attr = kStartAttribute;
  std::size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (static_cast<unsigned char>(c) == kEndOfFileMark) break;
    if (c == '\r' || c == '\n') {
      screen.line_end();
      bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
      i += crlf ? 2 : 1;
      continue;
    }
    if (c == '\t') {
      std::size_t blanks = kTabStop - screen.column() % kTabStop;
      for (std::size_t k = 0; k < blanks; ++k) screen.put(' ', attr);
      ++i;
      continue;
    }
    if (c == '@') {
      std::size_t close = bytes.find('@', i + 1);
      if (close != std::string_view::npos &&
          apply_code(bytes.substr(i + 1, close - i - 1), date, attr, screen)) {
        i = close + 1;
        continue;
      }
      // Not a code: the "@" is text, and what follows it is read afresh, so a
      // stray "@" cannot swallow the colour code after it.
    }
    screen.put(static_cast<unsigned char>(c), attr);
    ++i;
  }
  return screen.take();
}

}  // namespace tsc::show
