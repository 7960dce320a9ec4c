#include "show/render_display.h"

#include <cstdint>

#include "show/markup_code.h"
#include "show/screen_builder.h"

namespace tsc::show {
namespace {

constexpr char kEndOfFile = 0x1A;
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
    if (c == kEndOfFile) break;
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
