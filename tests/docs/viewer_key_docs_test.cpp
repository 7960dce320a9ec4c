// The viewer's keys on the manual's pages, held to what the pager does and to
// the three places that list them: tsc-doc(1)'s KEYS, the manual's section on
// the viewer and the README's table.
//
// The table below says for each entry of those lists the keys it names, what
// it says they do (every word of which each place must say), and what the
// pager is seen to do for each key. The pager is then tried with every key
// there is, on the shipped manual in the in-memory screen, from the middle of
// the manual and shifted sideways: the keys that change the screen or end the
// program must be exactly the table's, and each must do what the table says.
// The pager upper-cases every code, so a key whose code upper-cases to that
// of a key in the table (f as F, Alt+F1's 0x68 as Up's 0x48, Shift+F3's 0x56
// as what Ctrl+PgDn's 0x76 becomes) acts as that key and is not tried.
//
// The section menu's keys, which the places tell in prose, are the menu
// tests' matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docs/doc_entries.h"
#include "manual/manual_source_reader.h"
#include "viewer/pager.h"
#include "viewer/program.h"
#include "viewer/screen/cell_grid.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/platform.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer {
namespace {

using tsc::test::DocEntry;

constexpr std::uint16_t kStartLine = 50;
constexpr std::uint8_t kStartShift = 16;

enum class Does {
  line_up,
  line_down,
  page_up,
  page_down,
  first_line,
  last_page,
  column_left,
  column_right,
  tab_left,
  tab_right,
  next_scheme,
  later_hit,  // the view moves on to a later line
  shows,      // the screen shows `text`
  quits,
};

struct Pressed {
  Key key;
  Does does;
  std::string text = "";
};

struct KeyEntry {
  std::vector<std::string> names;
  std::string meaning;
  std::vector<Pressed> keys;
};

Key ext(std::uint8_t code) {
  return {code, true};
}
Key key(unsigned char code) {
  return {code, false};
}

const std::vector<KeyEntry> kKeys = {
    {{"Up", "Down"},
     "one line up or down",
     {{ext(kScanUp), Does::line_up}, {ext(kScanDown), Does::line_down}}},
    {{"Space"}, "one line down", {{key(' '), Does::line_down}}},
    {{"PgUp", "PgDn"},
     "22 lines up or down",
     {{ext(kScanPgUp), Does::page_up}, {ext(kScanPgDn), Does::page_down}}},
    {{"Home", "End"},
     "the start or the end of the manual",
     {{ext(kScanHome), Does::first_line}, {ext(kScanEnd), Does::last_page}}},
    {{"Ctrl+PgUp", "Ctrl+PgDn"},
     "as Home and End",
     {{ext(kScanCtrlPgUp), Does::first_line}, {ext(kScanCtrlPgDn), Does::last_page}}},
    {{"Left", "Right"},
     "shift the text one column sideways",
     {{ext(kScanLeft), Does::column_left}, {ext(kScanRight), Does::column_right}}},
    {{"Shift+Tab", "Tab"},
     "shift it eight columns",
     {{ext(kScanShiftTab), Does::tab_left}, {key(kKeyTab), Does::tab_right}}},
    {{"F"}, "find a text", {{key('F'), Does::shows, "Text to find: "}}},
    {{"R"}, "find the same text again", {{key('R'), Does::later_hit}}},
    {{"M"}, "the section menu", {{key('M'), Does::shows, "Use arrow keys or type letters"}}},
    {{"I"}, "the information box", {{key('I'), Does::shows, "build the callers display file"}}},
    {{"P"}, "print", {{key('P'), Does::shows, "Printer not ready"}}},
    {{"T"}, "save to a file", {{key('T'), Does::shows, "<W>hole manuscript"}}},
    {{"Alt+C"}, "the next colour scheme", {{ext(kScanAltC), Does::next_scheme}}},
    {{"Esc"}, "asks Quit? (Y/N)", {{key(kKeyEsc), Does::shows, "Quit? (Y/N)"}}},
    {{"Q"}, "quit at once", {{key('Q'), Does::quits}}},
};

// What a key did: the screen and the view before it and at the first wait
// after it.
struct View {
  CellGrid grid;
  int top_line = 0;
  int h_offset = 0;
  int scheme = 0;
};

struct Tried {
  View before;
  View after;
  bool quit = false;
};

struct Waited {};

// Gives the keys, one at a time; at the first wait after the last one it
// keeps the screen and stops the run.
class ProbePlatform : public Platform {
 public:
  explicit ProbePlatform(std::vector<Key> keys) : keys_(std::move(keys)) {}

  void watch(const ViewerContext& v) { v_ = &v; }

  Key read_key(const CellGrid& grid) override {
    stop_if_pressed(grid);
    if (next_ + 1 == keys_.size()) tried.before = view(grid);
    return keys_.at(next_++);
  }
  bool key_waiting(const CellGrid&) override { return false; }
  void pause_ms(const CellGrid& grid, int) override { stop_if_pressed(grid); }
  void bell() override {}
  bool colour_display() const override { return true; }

  Tried tried;

 private:
  void stop_if_pressed(const CellGrid& grid) {
    if (next_ < keys_.size()) return;
    tried.after = view(grid);
    throw Waited{};
  }
  View view(const CellGrid& grid) const {
    return {grid, v_->top_line, v_->h_offset, v_->store.colour_scheme()};
  }

  std::vector<Key> keys_;
  std::size_t next_ = 0;
  const ViewerContext* v_ = nullptr;
};

// The pager from line kStartLine, shifted by kStartShift, given `before`
// (keys that set the scene) and then `key`.
Tried try_key(Key pressed, std::vector<Key> before = {}) {
  before.push_back(pressed);
  ManualStore store = ManualStore::built_in();
  ScreenState screen;
  ProbePlatform platform(before);
  ViewerContext v{
      .screen = screen, .platform = platform, .store = store, .search = {}, .file_name = {}};
  platform.watch(v);
  EXPECT_TRUE(start_viewer(v, {}));
  v.top_line = kStartLine;
  v.h_offset = kStartShift;
  try {
    run_key_loop(v);
    platform.tried.quit = true;
  } catch (const Waited&) {
  }
  return platform.tried;
}

bool acted(const Tried& t) {
  return t.quit || t.after.grid.cells != t.before.grid.cells;
}

bool screen_shows(const CellGrid& grid, const std::string& text) {
  for (int row = 1; row <= CellGrid::kRows; ++row) {
    std::string line;
    for (int col = 1; col <= CellGrid::kCols; ++col)
      line += static_cast<char>(grid.at(col, row).ch);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

bool does_what_it_says(const Pressed& p, const Tried& t, int lines) {
  const View& b = t.before;
  const View& a = t.after;
  if (p.does == Does::quits) return t.quit;
  if (t.quit) return false;
  switch (p.does) {
    case Does::line_up:
      return a.top_line == b.top_line - 1;
    case Does::line_down:
      return a.top_line == b.top_line + 1;
    case Does::page_up:
      return a.top_line == b.top_line - 22;
    case Does::page_down:
      return a.top_line == b.top_line + 22;
    case Does::first_line:
      return a.top_line == 1;
    case Does::last_page:
      return a.top_line == lines - 22;
    case Does::column_left:
      return a.h_offset == b.h_offset - 1;
    case Does::column_right:
      return a.h_offset == b.h_offset + 1;
    case Does::tab_left:
      return a.h_offset == b.h_offset - 8;
    case Does::tab_right:
      return a.h_offset == b.h_offset + 8;
    case Does::next_scheme:
      return a.scheme == (b.scheme >= 18 ? 0 : b.scheme + 1);
    case Does::later_hit:
      return a.top_line > b.top_line;
    case Does::shows:
      return screen_shows(a.grid, p.text) && !screen_shows(b.grid, p.text);
    case Does::quits:
      break;
  }
  return false;
}

// A search to repeat: F, a word of the manual, Enter, and G for the whole.
std::vector<Key> scene_for(Key pressed) {
  if (pressed != key('R')) return {};
  std::vector<Key> keys = {key('F')};
  for (char c : std::string("tsc-post")) keys.push_back(key(static_cast<unsigned char>(c)));
  keys.push_back(key(kKeyEnter));
  keys.push_back(key('G'));
  return keys;
}

std::string key_name(Key k) {
  char text[24];
  std::snprintf(text, sizeof text, "%s 0x%02X", k.extended ? "extended" : "ordinary", k.code);
  return text;
}

TEST(ViewerKeyDocs, TheKeysThatActAreTheTablesAndEachDoesWhatItSays) {
  const int lines = ManualStore::built_in().line_count();
  ASSERT_GT(lines, kStartLine + 2 * 22);
  std::vector<Key> documented;
  for (const KeyEntry& entry : kKeys) {
    for (const Pressed& p : entry.keys) {
      documented.push_back(p.key);
      const Tried t = try_key(p.key, scene_for(p.key));
      EXPECT_TRUE(does_what_it_says(p, t, lines))
          << entry.names.front() << " (" << key_name(p.key) << ") does not do what \""
          << entry.meaning << "\" says: top line " << t.before.top_line << " -> "
          << t.after.top_line << ", shift " << t.before.h_offset << " -> " << t.after.h_offset;
    }
  }
  int tried = 0;
  for (const bool extended : {false, true}) {
    for (int code = 0; code < 256; ++code) {
      const Key k{static_cast<std::uint8_t>(code), extended};
      const bool twin = std::any_of(documented.begin(), documented.end(), [&](Key d) {
        return d.extended == extended && upper_char(d.code) == upper_char(k.code);
      });
      if (twin) continue;
      ++tried;
      EXPECT_FALSE(acted(try_key(k))) << key_name(k) << " acts, and the table has no entry for it";
    }
  }
  EXPECT_GT(tried, 400);
}

struct Place {
  std::string name;
  std::vector<DocEntry> entries;
};

std::vector<Place> places() {
  const tsc::test::ManualSource manual =
      tsc::test::read_manual_source(tsc::test::shipped_manual_path());
  return {
      {"tsc-doc(1)", tsc::test::man_entries(TSC_SOURCE_DIR "/man/tsc-doc.1", "KEYS")},
      {"the manual", tsc::test::manual_entries(
                         tsc::test::section_named(manual, "Viewer: tsc-doc and its keys"), false)},
      {"the README", tsc::test::readme_entries("The manual viewer")},
  };
}

TEST(ViewerKeyDocs, EachPlaceListsEveryKeyWithItsMeaningAndNoOther) {
  for (const Place& place : places()) {
    SCOPED_TRACE(place.name);
    for (const KeyEntry& key_entry : kKeys) {
      const DocEntry* entry = tsc::test::entry_naming(place.entries, key_entry.names.front());
      if (entry == nullptr) {
        ADD_FAILURE() << place.name << " has no entry for " << key_entry.names.front();
        continue;
      }
      for (const std::string& name : key_entry.names) {
        EXPECT_NE(tsc::test::entry_naming({*entry}, name), nullptr)
            << place.name << ": the entry of " << key_entry.names.front() << " does not name "
            << name;
      }
      EXPECT_EQ(tsc::test::missing_words(key_entry.meaning, entry->text), "")
          << place.name << ": what the entry of " << key_entry.names.front() << " lacks of \""
          << key_entry.meaning << "\": " << entry->text;
    }
    for (const DocEntry& entry : place.entries) {
      for (const std::string& name : entry.names) {
        bool known = false;
        for (const KeyEntry& key_entry : kKeys) {
          known = known || tsc::test::entry_naming({DocEntry{key_entry.names, "", ""}}, name);
        }
        EXPECT_TRUE(known) << place.name << " lists the key " << name << ", which the table lacks";
      }
    }
  }
}

}  // namespace
}  // namespace tsc::viewer
