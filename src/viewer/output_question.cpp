#include "viewer/output_question.h"

#include "viewer/screen/keyboard.h"
#include "viewer/screen/layout.h"
#include "viewer/screen/screen_primitives.h"
#include "viewer/screen/status_lines.h"

namespace tsc::viewer {

unsigned char ask_letter(ViewerContext& ctx, std::string_view question, std::string_view letters,
                         unsigned char enter_letter) {
  ScreenState& s = ctx.screen;
  s.current_attr = s.prompt_attr;
  go_to(s, 1, kStatusRow);
  write_at_cursor(s, question);
  // The question ends in the default letter and a blank.
  const CursorPosition end = where(s);
  go_to(s, end.col - 2, end.row);
  cursor_on(s);
  unsigned char answer = 0;
  while (answer == 0) {
    const Key key = read_key(s, ctx.platform);
    if (key.extended) continue;
    const unsigned char c = upper_char(key.code);
    if (c == kKeyEsc) answer = kKeyEsc;
    if (c == kKeyEnter) answer = enter_letter;
    if (c >= 'A' && c <= 'Z' && letters.find(static_cast<char>(c)) != std::string_view::npos) {
      answer = c;
    }
  }
  cursor_off(s);
  s.current_attr = s.normal_attr;
  redraw_status_lines(s, ctx.store, ctx.top_line);
  return answer;
}

bool esc_pressed(ViewerContext& ctx) {
  if (!key_waiting(ctx.screen, ctx.platform)) return false;
  const Key key = read_key(ctx.screen, ctx.platform);
  return !key.extended && key.code == kKeyEsc;
}

}  // namespace tsc::viewer
