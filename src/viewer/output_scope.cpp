/*
 * Turns the reader's one-key answer into the range of lines to output. ask_output_scope puts the
 * question through ask_letter and stores the range in the context, where the output run reads it;
 * esc_pressed is then polled between lines so that the run can be cancelled.
 */
#include "viewer/output_scope.h"

#include <algorithm>
#include <string>

#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/text_rows.h"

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
  // Each call takes at most one key, so an Esc typed behind other keys is seen on a later call.
  const Key key = read_key(ctx.screen, ctx.platform);
  return !key.extended && key.code == kKeyEsc;
}

namespace {

LineRange screen_range(const ViewerContext& ctx) {
  // Stops at the manual's end: with 100 lines and top_line 90, 90 + 23 - 1 = 112 becomes 100.
  const int last = std::min<int>(ctx.top_line + kTextRows - 1, ctx.store.line_count());
  return {ctx.top_line, static_cast<std::uint16_t>(last)};
}

}  // namespace

bool ask_output_scope(ViewerContext& ctx) {
  unsigned char answer = ask_letter(
      ctx, " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ", "WSC", 'S');
  // A manual without sections is one section.
  if (answer == 'S' && ctx.store.section_count() == 0) answer = 'W';
  const bool chosen = answer != kKeyEsc;
  if (answer == 'W') ctx.line_range = {1, ctx.store.line_count()};
  if (answer == 'S') ctx.line_range = ctx.store.section_range(ctx.top_line);
  if (answer == 'C') ctx.line_range = screen_range(ctx);
  if (chosen) ctx.line_range_set = true;
  return chosen;
}

}  // namespace tsc::viewer
