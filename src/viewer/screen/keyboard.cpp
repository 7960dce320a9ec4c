/*
 * Parses signed numbers and runs the one-line text field. input_field draws the prompt and an
 * empty field, then calls edit_line, which feeds keys to a LineEdit until one of them ends the
 * edit. LineEdit keeps the text and a logical position in step with the grid's cursor, since
 * overwriting a character writes wherever that cursor stands. Insert mode lives in ScreenState,
 * outside the single edit, and so outlasts it.
 */
#include "viewer/screen/keyboard.h"

#include <algorithm>

#include "viewer/screen/colours.h"
#include "viewer/screen/screen.h"

namespace tsc::viewer {

std::optional<int> whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign is already gone, so nine digits are counted without it; the largest value, 999999999,
  // fits a 32-bit int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

namespace {

// The field while it is edited: white on blue, or black on light grey on a
// monochrome display.
std::uint8_t field_colour(const ScreenState& s) {
  return role_colours(s.monochrome()).field;
}

// A negative count gives an empty string; cast directly to size_t it would ask for a huge one.
std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(std::max(0, count)), ' ');
}

// The extended flag must be tested because scan codes overlap character codes: Up is 0x48, which
// is also 'H'.
bool is_typed_character(Key key) {
  return !key.extended && key.code >= 32 && key.code <= 125;
}

// One edit in progress. position counts from 1; the cursor always stands on
// column + position - 1.
struct LineEdit {
  ScreenState& s;
  int column;
  int row;
  int width;
  std::string default_text;
  std::string text;
  int position = 1;
  bool first_key = true;

  int length() const { return static_cast<int>(text.size()); }
  void place_cursor() { go_to(s, column + position - 1, row); }
  void write_from_column(std::string_view shown) {
    go_to(s, column, row);
    write_at_cursor(s, shown);
  }
  std::string blanks_after(int used) const { return blanks(width - used); }

  // Removes the character under the cursor and clears the cell the text frees.
  void delete_character() {
    if (position <= length()) text.erase(static_cast<std::size_t>(position - 1), 1);
    write_from_column(text + " ");
    place_cursor();
  }

  void type(unsigned char ch) {
    if (s.insert_mode) {
      // A full field refuses insertions, so no character is pushed off its end.
      if (length() >= width) return;
      text.insert(text.begin() + (position - 1), static_cast<char>(ch));
      write_from_column(text);
      if (position < width) ++position;
      place_cursor();
      return;
    }
    if (position <= length()) {
      text[static_cast<std::size_t>(position - 1)] = static_cast<char>(ch);
    } else {
      // The position is at most one past the text, so appending puts the character exactly where
      // the cursor stands.
      text.push_back(static_cast<char>(ch));
    }
    write_at_cursor(s, std::string_view(reinterpret_cast<const char*>(&ch), 1));
    if (position < width) {
      // Writing the character already moved the screen cursor right, so only the logical position
      // has to follow.
      ++position;
      return;
    }
    place_cursor();  // back onto the field's last cell
  }

  // Returns true when the key ends the edit.
  bool handle_extended(std::uint8_t code) {
    switch (code) {
      case kScanHome:
        position = 1;
        break;
      case kScanLeft:
        if (position > 1) --position;
        break;
      case kScanRight:
        if (position < width && position < length() + 1) ++position;
        break;
      case kScanEnd:
        // In a field of width 10, four characters give position 5, but ten give position 10, which
        // keeps the cursor inside the field.
        position = length() < width ? length() + 1 : std::max(1, length());
        break;
      case kScanIns:
        s.insert_mode = !s.insert_mode;
        return false;
      case kScanDel:
        delete_character();
        return false;
      case kScanUp:
      case kScanDown:
        return true;
      default:
        return false;
    }
    place_cursor();
    return false;
  }

  bool handle_ordinary(std::uint8_t code) {
    switch (code) {
      case kKeyBackspace:
        if (position > 1) {
          // Backspace is a step left followed by a delete, so at position 1 it does nothing.
          --position;
          delete_character();
        }
        return false;
      case kKeyEsc:
        text = default_text;
        // The default is restored first, so length() measures it and the blanks wipe what a longer
        // edited text left behind.
        write_from_column(text + blanks_after(length()));
        return true;
      case kKeyEnter:
        return true;
      default:
        return false;
    }
  }

  // Returns true when the key ends the edit.
  bool handle(Key key) {
    if (first_key && is_typed_character(key)) {
      // Typing first replaces the default instead of editing it.
      text.clear();
      position = 1;
      write_from_column(blanks_after(0));
      // Blanking the field moved the cursor to its end; overwrite mode would write the new
      // character there.
      go_to(s, column, row);
    }
    // Any first key clears this, so Home followed by a letter edits the default rather than
    // replacing it.
    first_key = false;
    if (position <= width && is_typed_character(key)) {
      type(key.code);
      return false;
    }
    return key.extended ? handle_extended(key.code) : handle_ordinary(key.code);
  }
};

}  // namespace

EditResult edit_line(ScreenState& s, Platform& platform, int column, int row, int width,
                     std::string_view default_text) {
  LineEdit edit{s, column, row, width, std::string(default_text), std::string(default_text)};
  edit.write_from_column(edit.text);
  cursor_on(s);
  // A default that fills the field puts the position at width + 1. The check in handle() then
  // drops typed characters until the cursor moves back, unless the very first key replaces the
  // default.
  edit.position = edit.length() + 1;
  for (;;) {
    const Key key = read_key(s, platform);
    if (edit.handle(key)) return {edit.text, key};
  }
}

Key input_field(ScreenState& s, Platform& platform, int column, int row, int width,
                std::string_view prompt, std::string& text) {
  const std::uint8_t callers_attr = s.current_attr;
  go_to(s, column, row);
  // Keeps the background bits and sets the foreground to 15: 0x70 becomes 0x7F.
  s.current_attr = static_cast<std::uint8_t>((callers_attr & 0x70) | 0x0F);
  write_at_cursor(s, prompt);
  s.current_attr = field_colour(s);
  write_at_cursor(s, blanks(width));

  const EditResult result =
      edit_line(s, platform, column + static_cast<int>(prompt.size()), row, width, text);
  text = result.text;

  s.current_attr = callers_attr;
  go_to(s, column, row);
  // The padding covers the whole field width, so no cell keeps the field colour.
  write_at_cursor(s, std::string(prompt) + text + blanks(width - static_cast<int>(text.size())));
  return result.ending_key;
}

}  // namespace tsc::viewer
