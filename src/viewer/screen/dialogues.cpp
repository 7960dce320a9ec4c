/*
 * Runs the viewer's modal dialogues: each draws its text, then blocks on the keyboard until an
 * accepted key arrives. The row 25 dialogues write over the status line and repair it by calling
 * redraw_status_lines before returning, so no window is saved for them. ask_yes_no is a thin layer
 * over ask_one_key, and prompt_line leaves the editing to input_field. The information box covers
 * manual text instead, so it goes through open_window and close_window.
 */
#include "viewer/screen/dialogues.h"

#include <algorithm>

#include "viewer/screen/colours.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

constexpr int kPromptWidth = 37;

}  // namespace

void show_message(ScreenState& s, Platform& platform, const ManualStore& store,
                  std::uint16_t top_line, std::string_view text) {
  write_at(s, 1, kStatusRow, s.prompt_attr, "  " + std::string(text) + ".  Press Esc.  ");
  for (;;) {
    const Key key = read_key(s, platform);
    if (!key.extended && key.code == kKeyEsc) break;
  }
  redraw_status_lines(s, store, top_line);
}

unsigned char ask_one_key(ScreenState& s, Platform& platform, const ManualStore& store,
                          std::uint16_t top_line, const OneKeyQuestion& question) {
  s.current_attr = question.attr != 0 ? question.attr : s.prompt_attr;
  go_to(s, 1, kStatusRow);
  write_at_cursor(s, question.text);
  // Writing left the cursor one past the text. " Quit ? (Y/N) Y " has 16 characters, so the cursor
  // is at column 17, and stepping back 2 puts it on the Y at column 15.
  go_to(s, where(s).col - question.cursor_back, kStatusRow);
  cursor_on(s);
  // 0 stands for no answer yet; with an empty key set the loop would not end.
  unsigned char answer = 0;
  while (answer == 0) {
    const Key key = read_key(s, platform);
    if (key.extended) continue;
    const unsigned char c = upper_char(key.code);
    if (question.keys.find(static_cast<char>(c)) != std::string_view::npos) answer = c;
  }
  cursor_off(s);
  s.current_attr = s.normal_attr;
  redraw_status_lines(s, store, top_line);
  return answer;
}

bool ask_yes_no(ScreenState& s, Platform& platform, const ManualStore& store,
                std::uint16_t top_line, std::string_view question) {
  const std::string text = " " + std::string(question) + " ? (Y/N) Y ";
  // Enter comes back as '\r', which is not 'N' and so counts as yes.
  const unsigned char answer = ask_one_key(s, platform, store, top_line, {text, "YN\r"});
  return answer != 'N';
}

std::optional<std::string> prompt_line(ScreenState& s, Platform& platform, const ManualStore& store,
                                       std::uint16_t top_line, std::string_view prompt,
                                       std::string_view default_text) {
  s.current_attr = s.prompt_attr;
  std::string text(default_text);
  const Key ending =
      input_field(s, platform, 1, kStatusRow, kPromptWidth, " " + std::string(prompt), text);
  cursor_off(s);
  s.current_attr = s.normal_attr;
  redraw_status_lines(s, store, top_line);
  // Esc leaves the default in text, so only the ending key tells cancelling from accepting. It is
  // tested after the screen is restored, so both outcomes clean up.
  if (!ending.extended && ending.code == kKeyEsc) return std::nullopt;
  return text;
}

void show_info_box(ScreenState& s, Platform& platform, const ManualStore& store) {
  const std::uint8_t box_attr = role_colours(s.monochrome()).info_box;
  open_window(s, 8, 6, 72, 20, box_attr, kFrameSingle);
  s.current_attr = box_attr;
  // The box has room for no more lines than a store can hold.
  const int lines = std::min<int>(store.info_count(), header_layout::kMaxInfoLines);
  // The frame stands on rows 6 and 20 and columns 9 and 71, so the first line lands on row 8 and
  // columns 10..70 stay inside it.
  for (int i = 1; i <= lines; ++i) write_centred(s, 10, 70, 7 + i, box_attr, store.info_line(i));
  read_key(s, platform);
  close_window(s);
  s.current_attr = s.normal_attr;
}

}  // namespace tsc::viewer
