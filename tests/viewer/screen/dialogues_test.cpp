#include "viewer/screen/dialogues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/screen/colours.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/screen/text_rows.h"
#include "viewer/support/screen_test.h"
#include "viewer/support/store_image.h"

namespace tsc::viewer {
namespace {

// The pager's screen in scheme 13 at line 3 of a small manual.
class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scheme comes first because normal_attr is copied from it into current_attr, and
    // prompt_attr is set after it so that the tests' 0x1F stands. The loops over cases call SetUp
    // again to start each case from a freshly painted screen.
    apply_colour_scheme(s, 13);
    s.prompt_attr = 0x1F;
    s.current_attr = s.normal_attr;
    cursor_off(s);
    redraw_status_lines(s, store, 3);
    redraw_text_area(s, store, 3);
  }
  // The pager's screen as it must look again after a dialogue.
  CellGrid pager_screen() const {
    // The redraw works on a copy, so s.grid stays as the dialogue left it and can be compared with
    // the result.
    ScreenState fresh = s;
    redraw_status_lines(fresh, store, 3);
    redraw_text_area(fresh, store, 3);
    return fresh.grid;
  }

  test::StoreImage image{{.lines = {"one", "two", "three", "four"},
                          .title = "Manual",
                          .info_lines = {"Wc4.x add-on", "", "by the sysop"}}};
  // Declaration order matters here: store is made from image, and status_text from store.
  ManualStore store = image.store();
  ScreenState s;
  const std::string status_text = status_line_text(store);
};

TEST_F(DialogueTest, MessageWaitsForAnOrdinaryEsc) {
  // The second key has the code of Esc but is an extended key, so it must not close the message.
  // No keys left over means that the first four were read and passed by.
  test::ScriptedPlatform platform({ordinary(kKeyEnter), extended(kKeyEsc), extended(kScanUp),
                                   ordinary('q'), ordinary(kKeyEsc)});
  show_message(s, platform, store, 3, "Printer not ready");
  EXPECT_EQ(platform.keys_left(), 0u);

  const CellGrid& waiting = platform.shown.front();
  const std::string shown = "  Printer not ready.  Press Esc.  ";
  // The message covers 34 columns, and from column 35 on the status text shows through in its own
  // attribute.
  EXPECT_EQ(row_text(waiting, 25), shown + status_text.substr(shown.size()));
  EXPECT_EQ(row_attrs(waiting, 25, 1, 34), attr_run(0x1F, 34));
  EXPECT_EQ(row_attrs(waiting, 25, 35, 80), attr_run(0x70, 46));

  EXPECT_EQ(s.grid.cells, pager_screen().cells);
}

TEST_F(DialogueTest, YesNoAnswers) {
  struct Case {
    std::vector<Key> keys;
    bool yes;
  };
  // In the last two cases the keys before the final one must be ignored. Had the extended Y or
  // Enter counted, the first of them would give yes; had the extended N counted, the other would
  // give no.
  const Case cases[] = {
      {{ordinary(kKeyEnter)}, true},
      {typed("y"), true},
      {typed("Y"), true},
      {typed("n"), false},
      {typed("N"), false},
      {{ordinary(kKeyEsc), extended('Y'), extended(kKeyEnter), ordinary('x'), ordinary('n')},
       false},
      {{ordinary(kKeyEsc), extended('N'), ordinary(kKeyEnter)}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    test::ScriptedPlatform platform(c.keys);
    EXPECT_EQ(ask_yes_no(s, platform, store, 3, "Pause after each page"), c.yes);
    EXPECT_EQ(platform.keys_left(), 0u);
  }
}

TEST_F(DialogueTest, YesNoShowsTheDefaultWithTheCursorOnItThenPutsTheStatusBack) {
  test::ScriptedPlatform platform({ordinary(kKeyEnter)});
  ask_yes_no(s, platform, store, 3, "Pause after each page");

  const CellGrid& waiting = platform.shown.front();
  const std::string question = " Pause after each page ? (Y/N) Y ";
  EXPECT_EQ(row_text(waiting, 25), question + status_text.substr(question.size()));
  EXPECT_EQ(row_attrs(waiting, 25, 1, 33), attr_run(0x1F, 33));
  // The question is 33 characters long with a closing blank, so the offered Y stands in column 32
  // with the cursor on it.
  EXPECT_EQ(waiting.cursor_col, 32);
  EXPECT_EQ(waiting.at(32, 25).ch, 'Y');
  EXPECT_EQ(waiting.cursor_shape, (CursorShape{6, 7}));

  EXPECT_EQ(s.grid.cells, pager_screen().cells);
  EXPECT_FALSE(s.grid.cursor_shape.visible());
  EXPECT_EQ(s.current_attr, 0x1E);
}

TEST_F(DialogueTest, PromptEditsTheDefaultAndTellsWhetherItWasCancelled) {
  struct Case {
    std::vector<Key> keys;
    std::string text;
    bool cancelled;
  };
  // Typing at once replaces the offered text, while End keeps it and appends, so "board" becomes
  // "boards". Down accepts the line as Enter does. Esc returns no value, and the "board" in that
  // row comes from value_or, not from the prompt.
  const Case cases[] = {
      {{ordinary(kKeyEnter)}, "board", false},
      {typed("sysop\r"), "sysop", false},
      {{extended(kScanEnd), ordinary('s'), extended(kScanDown)}, "boards", false},
      {{extended(kScanEnd), ordinary('s'), ordinary(kKeyEsc)}, "board", true},
  };
  for (const Case& c : cases) {
    SetUp();
    test::ScriptedPlatform platform(c.keys);
    const std::optional<std::string> answer =
        prompt_line(s, platform, store, 3, "Text to find: ", "board");
    EXPECT_EQ(answer.value_or("board"), c.text);
    EXPECT_EQ(!answer.has_value(), c.cancelled) << c.text;
    EXPECT_EQ(s.grid.cells, pager_screen().cells) << c.text;
    EXPECT_FALSE(s.grid.cursor_shape.visible());
    EXPECT_EQ(s.current_attr, 0x1E);
  }
}

TEST_F(DialogueTest, PromptRowWhileTyping) {
  test::ScriptedPlatform platform({ordinary(kKeyEnter)});
  prompt_line(s, platform, store, 3, "Text to find: ", "board");
  const CellGrid& waiting = platform.shown.front();
  EXPECT_EQ(row_text(waiting, 25, 1, 21), " Text to find: board ");
  // The prompt takes 15 columns and the field 37, which makes 52; the status text goes on from
  // column 53. "board" fills columns 16 to 20, so the cursor waits in column 21.
  EXPECT_EQ(row_attrs(waiting, 25, 1, 52), attr_run(0x1F, 52));  // prompt and field
  EXPECT_EQ(row_text(waiting, 25, 53, 80), status_text.substr(52));
  EXPECT_EQ(waiting.cursor_col, 21);
  EXPECT_TRUE(waiting.cursor_shape.visible());
}

TEST_F(DialogueTest, InfoBoxShowsTheStoreLinesAndPutsTheScreenBack) {
  // The cursor is moved away from where the setup left it before the copy is taken, so the checks
  // at the end can tell whether the box puts it back.
  go_to(s, 5, 25);
  const CellGrid before = s.grid;
  test::ScriptedPlatform platform({extended(kScanDown)});
  show_info_box(s, platform, store);

  const CellGrid& box = platform.shown.front();
  // The box covers columns 8 to 72 and rows 6 to 20: one blank column on either side, the frame in
  // columns 9 and 71, and 61 columns inside.
  EXPECT_EQ(row_text(box, 6, 8, 72), " \xDA" + std::string(61, '\xC4') + "\xBF ");
  EXPECT_EQ(row_text(box, 7, 8, 72), " \xB3" + std::string(61, ' ') + "\xB3 ");
  // Columns 10..70 are 61 wide: "Wc4.x add-on" (12) has 24 blanks before it.
  EXPECT_EQ(row_text(box, 8, 10, 70), std::string(24, ' ') + "Wc4.x add-on" + std::string(25, ' '));
  EXPECT_EQ(row_text(box, 9, 10, 70), std::string(61, ' '));
  EXPECT_EQ(row_text(box, 10, 34, 45), "by the sysop");
  EXPECT_EQ(row_text(box, 20, 9, 71), "\xC0" + std::string(61, '\xC4') + "\xD9");
  EXPECT_EQ(row_attrs(box, 8, 8, 72), attr_run(0x1F, 65));
  EXPECT_EQ(row_text(box, 5), row_text(before, 5));
  EXPECT_EQ(row_text(box, 21), row_text(before, 21));

  EXPECT_EQ(s.grid.cells, before.cells);
  EXPECT_EQ(where(s), (CursorPosition{5, 25}));
  EXPECT_EQ(s.grid.cursor_shape, before.cursor_shape);
  EXPECT_EQ(s.current_attr, 0x1E);
  EXPECT_TRUE(s.windows.empty());
}

TEST_F(DialogueTest, InfoBoxOnMonochromeAndWithoutLines) {
  test::StoreImage empty_image({.lines = {"x"}});
  const ManualStore empty = empty_image.store();
  s.display_kind = kMonochromeDisplay;
  test::ScriptedPlatform platform({ordinary('a')}, false);
  show_info_box(s, platform, empty);
  const CellGrid& box = platform.shown.front();
  // Without info lines the 13 rows inside the frame stay blank but are still drawn, here in 0x07
  // instead of the colour screen's 0x1F.
  for (int row = 7; row <= 19; ++row) {
    EXPECT_EQ(row_text(box, row, 8, 72), " \xB3" + std::string(61, ' ') + "\xB3 ") << row;
    EXPECT_EQ(row_attrs(box, row, 8, 72), attr_run(0x07, 65)) << row;
  }
}

}  // namespace
}  // namespace tsc::viewer
