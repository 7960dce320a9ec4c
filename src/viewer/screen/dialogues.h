#pragma once
// The viewer's dialogues. All but the information box live on row 25 and give
// the status lines back when they end, which is why they take the store and
// the line the status line shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/screen/platform.h"
#include "viewer/screen/screen.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

// Shows "  text.  Press Esc.  " and waits for Esc; every other key is ignored.
void show_message(ScreenState& s, Platform& platform, const ManualStore& store,
                  std::uint16_t top_line, std::string_view text);

// A question on row 25 answered with one key: the text from column 1, the
// cursor on its default letter, `cursor_back` columns before the text's end.
struct OneKeyQuestion {
  std::string_view text;
  // The keys that answer, as upper-cased codes; Enter and Esc among them only
  // where they answer.
  std::string_view keys;
  int cursor_back = 2;
  // The attribute of the text; 0 for the prompt attribute.
  std::uint8_t attr = 0;
};

// Shows the question and reads keys until an ordinary key, upper-cased (a..z
// only), is one of its keys; extended keys and every other key are ignored.
// Afterwards the cursor is off, the writing attribute is the normal text one
// and the status lines are drawn again. Returns the key.
unsigned char ask_one_key(ScreenState& s, Platform& platform, const ManualStore& store,
                          std::uint16_t top_line, const OneKeyQuestion& question);

// Asks " question ? (Y/N) Y " with the cursor on the last Y and waits for Y, N
// or Enter (which means yes); Esc and extended keys are ignored.
bool ask_yes_no(ScreenState& s, Platform& platform, const ManualStore& store,
                std::uint16_t top_line, std::string_view question);

// Asks for a line of at most 37 characters after " prompt", starting from the
// default. Nothing when the reader left with Esc; any other ending accepts the
// text.
std::optional<std::string> prompt_line(ScreenState& s, Platform& platform, const ManualStore& store,
                                       std::uint16_t top_line, std::string_view prompt,
                                       std::string_view default_text);

// The information box over the middle of the screen, with the store's lines
// centred in it; any key closes it and puts the screen back.
void show_info_box(ScreenState& s, Platform& platform, const ManualStore& store);

}  // namespace tsc::viewer
