/*
 * Asks one-key questions and polls for Esc during long output, using the context's screen and
 * platform for both.
 */
#include "viewer/output_question.h"

#include <string>

#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"

namespace tsc::viewer {

unsigned char ask_letter(ViewerContext& ctx, std::string_view question, std::string_view letters,
                         unsigned char enter_letter) {
  const std::string keys = std::string(letters) + "\r\x1b";
  const unsigned char answer =
      ask_one_key(ctx.screen, ctx.platform, ctx.store, ctx.top_line, {question, keys});
  return answer == kKeyEnter ? enter_letter : answer;
}

bool esc_pressed(ViewerContext& ctx) {
  if (!key_waiting(ctx.screen, ctx.platform)) return false;
  const Key key = read_key(ctx.screen, ctx.platform);
  // An extended key carries a scan code, which could equal Esc's value without being Esc.
  return !key.extended && key.code == kKeyEsc;
}

}  // namespace tsc::viewer
