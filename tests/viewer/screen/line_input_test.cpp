/*
 * Plays scripted key lists into edit_line and input_field and compares the edited text, the ending
 * key, the cursor and the painted cells with hand-worked values. A ScriptedPlatform hands out the
 * keys in order and keeps a copy of the screen in shown for each key it gives, so a test can look
 * at the field between two keys as well as after the last. ScreenState carries attributes, cursor
 * and insert mode from one call to the next, which is why nearly every case starts with a new one.
 * Two small tests at the end cover upper-casing and the split between ordinary and extended keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

const Key kEnter = ordinary(kKeyEnter);
const Key kEsc = ordinary(kKeyEsc);
const Key kBackspace = ordinary(kKeyBackspace);
const Key kHome = extended(kScanHome);
const Key kEnd = extended(kScanEnd);
const Key kLeft = extended(kScanLeft);
const Key kRight = extended(kScanRight);
const Key kDel = extended(kScanDel);
const Key kIns = extended(kScanIns);
const Key kUp = extended(kScanUp);
const Key kDown = extended(kScanDown);

// Joins the parts into one script in the order given. typed() already yields a vector, so single
// keys need braces of their own to stand beside it, as in keys({typed("x"), {kEnter}}).
std::vector<Key> keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The cursor columns in the table are absolute: column 10 plus the cursor's distance from the
// field's start. A change here means reworking each of them.
constexpr int kColumn = 10;
constexpr int kRow = 25;

struct EditCase {
  const char* name;
  std::string default_text;
  // Counts the cells of the field and is also the longest text it takes.
  int width;
  std::vector<Key> keys;
  // The mode the editor starts in: true pushes the rest of the text right, false replaces the
  // character under the cursor.
  bool insert_mode;
  std::string text;
  Key ending;
  int cursor_col;
};

// The cursor starts just after the default. A first key that types a character replaces the
// default, while any other first key, even an ignored one, keeps it for editing: "x" on "abc"
// gives "x", but "~x" gives "abcx".
TEST(EditLine, EditingRules) {
  const std::string letters40 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  // A text filling all 5 cells puts the cursor at column 15, one past the field. There "x" is
  // ignored, Left moves to 14 and "y" then replaces the "e", giving "abcdy". End and Right go no
  // further than the last cell of a full text, so only the start position or Esc puts the cursor
  // beyond it; Esc leaves it at 10 + 37 = 47. The bytes ending in \xFF and the "a}" are separate
  // literals because a hex escape would swallow the "a".
  const EditCase cases[] = {
      {"typing first replaces the default", "abc", 37, keys({typed("x"), {kEnter}}), true, "x",
       kEnter, 11},
      {"End keeps the default", "abc", 37, keys({{kEnd}, typed("x"), {kEnter}}), true, "abcx",
       kEnter, 14},
      {"insert before the last", "abc", 37, keys({{kLeft}, typed("x"), {kEnter}}), true, "abxc",
       kEnter, 13},
      {"overwrite the last", "abc", 37, keys({{kLeft}, typed("x"), {kEnter}}), false, "abx", kEnter,
       13},
      {"Esc gives back the default", "abc", 37,
       keys({{kEnd}, typed("xyz"), {kBackspace, kHome, kDel, kEsc}}), true, "abc", kEsc, 47},
      {"Up ends like Enter", "abc", 37, keys({typed("d"), {kUp}}), true, "d", kUp, 11},
      {"Down ends like Enter", "abc", 37, keys({{kEnd}, typed("d"), {kDown}}), true, "abcd", kDown,
       14},
      {"tilde, TAB, DEL and bytes from 128 are never typed", "", 37,
       keys({typed("~\t\x7F\x80\xE9\xFF"), typed("a}"), {kEnter}}), true, "a}", kEnter, 12},
      {"an untypeable first key keeps the default", "abc", 37, keys({typed("~x"), {kEnter}}), true,
       "abcx", kEnter, 14},
      {"an extended key is never typed", "", 37, keys({{extended('A'), kEnter}}), true, "", kEnter,
       10},
      {"other extended keys keep the default", "abc", 37, keys({{extended(0x3B), kEnter}}), true,
       "abc", kEnter, 13},
      {"insert stops at 37 characters", "", 37, keys({typed(letters40), {kEnter}}), true,
       letters40.substr(0, 37), kEnter, 46},
      {"overwrite keeps replacing the last cell", "", 5, keys({typed("abcdefg"), {kEnter}}), false,
       "abcdg", kEnter, 14},
      {"a full default leaves the cursor past the field",
       "abcde",
       5,
       {kEnter},
       true,
       "abcde",
       kEnter,
       15},
      {"a full default is cleared by typing", "abcde", 5, keys({typed("x"), {kEnter}}), true, "x",
       kEnter, 11},
      {"past the field typing waits for the cursor", "abcde", 5,
       keys({{kRight}, typed("x"), {kLeft}, typed("y"), {kEnter}}), false, "abcdy", kEnter, 14},
      {"Backspace from past the field", "abcde", 5, keys({{kBackspace}, typed("y"), {kEnter}}),
       true, "abcdy", kEnter, 14},
      {"Backspace and Left at position 1", "abc", 37,
       keys({{kHome, kBackspace, kLeft}, typed("x"), {kEnter}}), true, "xabc", kEnter, 11},
      {"Right stops after the text", "ab", 37,
       keys({{kHome, kRight, kRight, kRight, kRight}, typed("x"), {kEnter}}), true, "abx", kEnter,
       13},
      {"Right stops at the last cell", "abc", 3,
       keys({{kHome, kRight, kRight, kRight}, typed("x"), {kEnter}}), false, "abx", kEnter, 12},
      {"End on a full text stands on the last character",
       "abc",
       3,
       {kHome, kEnd, kEnter},
       true,
       "abc",
       kEnter,
       12},
      {"Del removes under the cursor", "abc", 37, {kHome, kDel, kEnter}, true, "bc", kEnter, 10},
      {"Del past the end removes nothing", "abc", 37, {kDel, kEnter}, true, "abc", kEnter, 13},
      {"Backspace in the middle", "abc", 37, {kLeft, kBackspace, kEnter}, true, "ac", kEnter, 11},
  };
  for (const EditCase& c : cases) {
    test::ScriptedPlatform platform(c.keys);
    ScreenState s;
    s.insert_mode = c.insert_mode;
    const EditResult result = edit_line(s, platform, kColumn, kRow, c.width, c.default_text);
    EXPECT_EQ(result.text, c.text) << c.name;
    EXPECT_EQ(result.ending_key, c.ending) << c.name;
    EXPECT_EQ(where(s), (CursorPosition{c.cursor_col, kRow})) << c.name;
    // A key left over would mean that the editor stopped before the intended ending key, even if
    // the text happens to match.
    EXPECT_EQ(platform.keys_left(), 0u) << c.name;
  }
}

// Seven keys give seven pictures, and shown[n] is the screen after n keys have been handled.
// shown[2] therefore follows Home and "x", and shown[5] follows End and two Backspaces.
TEST(EditLine, TheFieldShowsTheTextAsItIsEdited) {
  test::ScriptedPlatform platform(
      keys({{kHome}, typed("x"), {kEnd, kBackspace, kBackspace}, typed("~"), {kEnter}}));
  ScreenState s;
  s.current_attr = 0x1F;
  // Dots in another attribute make it visible which cells the editor has written.
  fill_rect(s, 1, 25, 80, 25, 0x07, '.');
  edit_line(s, platform, kColumn, kRow, 6, "abcd");
  ASSERT_EQ(platform.shown.size(), 7u);
  // Before the first key: the default, the cursor just after it and on.
  EXPECT_EQ(row_text(platform.shown[0], 25, 8, 18), "..abcd.....");
  EXPECT_EQ(platform.shown[0].cursor_col, 14);
  EXPECT_TRUE(platform.shown[0].cursor_shape.visible());
  EXPECT_EQ(row_text(platform.shown[2], 25, 8, 18), "..xabcd....");  // insert rewrites
  EXPECT_EQ(row_text(platform.shown[5], 25, 8, 18), "..xab  ....");  // freed cells cleared
  // The text was at most 5 characters long ("xabcd"), so columns 10 to 14 have the field's
  // attribute. Column 15, the sixth cell, was never reached and keeps its 07.
  EXPECT_EQ(row_attrs(platform.shown[5], 25, 9, 15), "07 1F 1F 1F 1F 1F 07");
}

// The six typed characters must not show behind the shorter default: columns 12 to 15 have to be
// blank again.
TEST(EditLine, EscWritesTheDefaultOverTheWholeField) {
  test::ScriptedPlatform platform(keys({typed("longer"), {kEsc}}));
  ScreenState s;
  edit_line(s, platform, kColumn, kRow, 8, "ab");
  EXPECT_EQ(row_text(s.grid, 25, 10, 18), "ab       ");
}

// The shape depends on display_kind in the state, so it is set before the editor turns the cursor
// on.
TEST(EditLine, MonochromeCursorShape) {
  test::ScriptedPlatform platform({kEnter}, false);
  ScreenState s;
  s.display_kind = kMonochromeDisplay;
  edit_line(s, platform, kColumn, kRow, 8, "");
  EXPECT_EQ(s.grid.cursor_shape, (CursorShape{12, 13}));
}

// One script serves both fields: the first call stops at its Enter and leaves the remaining keys
// for the second. Home comes before "xy" so that typing edits the default instead of replacing it;
// insert mode would then give "xyabc".
TEST(InputField, InsertModeCarriesOverToTheNextField) {
  test::ScriptedPlatform platform(keys({{kIns, kEnter}, {kHome}, typed("xy"), {kEnter}}));
  ScreenState s;
  std::string first = "one";
  input_field(s, platform, 1, 25, 37, " First: ", first);
  EXPECT_FALSE(s.insert_mode);
  std::string second = "abc";
  input_field(s, platform, 1, 25, 37, " Second: ", second);
  EXPECT_EQ(second, "xyc");  // overwritten, not inserted
  EXPECT_FALSE(s.insert_mode);
}

// The prompt keeps the background of the caller's attribute and takes bright white as foreground:
// 0xCE loses its top bit, leaving background 0x40, and with 0x0F this makes 0x4F. The field's own
// attribute depends only on the display.
TEST(InputField, PromptInBrightWhiteFieldInItsColourThenTheCallersAttribute) {
  struct Case {
    bool colour;
    std::uint8_t callers_attr;
    std::uint8_t prompt_attr;
    std::uint8_t field_attr;
  };
  const Case cases[] = {
      {true, 0x1F, 0x1F, 0x1F},
      {true, 0x4E, 0x4F, 0x1F},
      {true, 0xCE, 0x4F, 0x1F},  // the bright-background bit is dropped
      {false, 0x0F, 0x0F, 0x70},
  };
  for (const Case& c : cases) {
    test::ScriptedPlatform platform(keys({{kEnd}, typed("d"), {kEnter}}), c.colour);
    ScreenState s;
    s.display_kind = c.colour ? kEgaVgaDisplay : kMonochromeDisplay;
    fill_rect(s, 1, 25, 80, 25, 0x07, '.');
    s.current_attr = c.callers_attr;
    std::string text = "abc";
    const Key ending = input_field(s, platform, 1, 25, 37, " Find: ", text);
    EXPECT_EQ(ending, kEnter);
    EXPECT_EQ(text, "abcd");

    // While the reader types: the prompt, then the 37-cell field.
    const CellGrid& typing = platform.shown.front();
    EXPECT_EQ(row_text(typing, 25, 1, 12), " Find: abc  ");
    EXPECT_EQ(row_attrs(typing, 25, 1, 7), attr_run(c.prompt_attr, 7));
    EXPECT_EQ(row_attrs(typing, 25, 8, 44), attr_run(c.field_attr, 37));
    EXPECT_EQ(typing.cursor_col, 11);

    // Afterwards: prompt, text and blanks to the field's end in the caller's
    // attribute; the rest of the row as it was.
    EXPECT_EQ(row_text(s.grid, 25), " Find: abcd" + std::string(33, ' ') + std::string(36, '.'));
    EXPECT_EQ(row_attrs(s.grid, 25, 1, 44), attr_run(c.callers_attr, 44));
    EXPECT_EQ(row_attrs(s.grid, 25, 45, 45), "07");
    EXPECT_EQ(s.current_attr, c.callers_attr);
    EXPECT_TRUE(s.grid.cursor_shape.visible());
  }
}

// The backtick and the opening brace are the neighbours of a and z in ASCII, so they catch a range
// that is one too wide. Bytes from 128 stay as they are, accented letters included.
TEST(UpperText, OnlyLettersAToZChange) {
  EXPECT_EQ(upper_text("abc xyz AZ 09 {}~"), "ABC XYZ AZ 09 {}~");
  EXPECT_EQ(upper_text("\x82\x84\xA4\xE1`"), "\x82\x84\xA4\xE1`");
  EXPECT_EQ(upper_char('q'), 'Q');
  EXPECT_EQ(upper_char(0xE9), 0xE9);
}

// Asking whether a key waits does not consume it: the first read still gets the Up key.
TEST(ReadKey, SetsTheExtendedFlag) {
  test::ScriptedPlatform platform({extended(kScanUp), ordinary('a')});
  ScreenState s;
  EXPECT_TRUE(key_waiting(s, platform));
  EXPECT_EQ(read_key(s, platform), extended(kScanUp));
  EXPECT_EQ(read_key(s, platform), ordinary('a'));
  EXPECT_FALSE(key_waiting(s, platform));
}

}  // namespace
}  // namespace tsc::viewer
