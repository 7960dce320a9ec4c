// One long reading session on the in-memory screen: over two hundred keys
// through the section menu, every pager key, the search with its line-input
// field, print runs and saves to files. Every screen the viewer shows (at each
// key wait, each test for a waiting key and each pause) is written down cell
// by cell and compared with the recordings in fixtures/session_screens.txt (a
// colour display) and fixtures/session_screens_mono.txt (a monochrome one), so
// that a rework of the viewer that changes anything the reader sees fails here.
//
// To record the sessions afresh (only when the screens are meant to change):
//   TSC_SESSION_RECORD=tests/viewer/fixtures viewer_session_tests
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/fixtures/fixture_store.h"
#include "viewer/pager_test_run.h"
#include "viewer/printer.h"
#include "viewer/screen/keyboard.h"

namespace tsc::viewer {
namespace {

using test::extended;
using test::ordinary;
using tsc::test::FixtureStore;
using tsc::test::InDirectory;
using tsc::test::TempDir;

// A key of the script; `ahead` keys are typed while a long output or a scan
// runs, so a test for a waiting key finds them. Other keys wait for the
// viewer to ask.
struct ScriptKey {
  Key key;
  bool ahead = false;
};

std::string escaped_row(const CellGrid& g, int row) {
  std::string out;
  for (int col = 1; col <= CellGrid::kCols; ++col) {
    const unsigned char c = g.at(col, row).ch;
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The attributes of a row as runs: "07*12 1E*68".
std::string attr_runs(const CellGrid& g, int row) {
  std::string out;
  int col = 1;
  while (col <= CellGrid::kCols) {
    const std::uint8_t attr = g.at(col, row).attr;
    int count = 0;
    while (col <= CellGrid::kCols && g.at(col, row).attr == attr) {
      ++count;
      ++col;
    }
    char run[16];
    std::snprintf(run, sizeof run, "%s%02X*%d", out.empty() ? "" : " ", attr, count);
    out += run;
  }
  return out;
}

bool rows_equal(const CellGrid& a, const CellGrid& b, int row) {
  for (int col = 1; col <= CellGrid::kCols; ++col) {
    if (!(a.at(col, row) == b.at(col, row))) return false;
  }
  return true;
}

// Only a visible cursor shows where it stands.
std::string cursor_text(const CellGrid& g) {
  if (!g.cursor_shape.visible()) return "hidden";
  return std::to_string(g.cursor_col) + "," + std::to_string(g.cursor_row) + " lines " +
         std::to_string(g.cursor_shape.start_line) + "-" + std::to_string(g.cursor_shape.end_line);
}

std::string key_text(Key key) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %02X", key.extended ? "ext" : "key", key.code);
  return text;
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string digest(std::string_view bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, fnv %016llx", bytes.size(),
                static_cast<unsigned long long>(fnv1a(bytes)));
  return text;
}

// The platform of the session: keys from the script, and a transcript of
// every screen the viewer shows, each written as the rows that changed since
// the one before.
class RecordingPlatform : public Platform {
 public:
  RecordingPlatform(std::vector<ScriptKey> keys, bool colour)
      : keys_(keys.begin(), keys.end()), colour_(colour) {}

  Key read_key(const CellGrid& grid) override {
    if (keys_.empty()) {
      ADD_FAILURE() << "the viewer waited for a key after the script had ended";
      throw test::KeysRanOut();
    }
    const Key key = keys_.front().key;
    keys_.pop_front();
    ++keys_read;
    record("wait, then " + key_text(key), grid);
    return key;
  }

  bool key_waiting(const CellGrid& grid) override {
    const bool waiting = !keys_.empty() && keys_.front().ahead;
    if (!waiting && same_as_last(grid)) {
      // The polls between the lines of an output, while nothing changes.
      ++quiet_polls_;
      return false;
    }
    record(waiting ? "poll: a key is waiting" : "poll: none", grid);
    return waiting;
  }

  void pause_ms(const CellGrid& grid, int ms) override {
    record("pause " + std::to_string(ms) + " ms", grid);
  }
  // The screen after the viewer has ended.
  void last_screen(const CellGrid& grid) { record("at the end", grid); }
  void bell() override {
    flush_quiet_polls();
    transcript += "bell\n";
  }
  bool colour_display() const override { return colour_; }

  std::size_t keys_left() const { return keys_.size(); }
  void note(const std::string& line) {
    flush_quiet_polls();
    transcript += line + "\n";
  }

  std::string transcript;
  int keys_read = 0;

 private:
  bool same_as_last(const CellGrid& grid) const {
    if (!have_last_) return false;
    for (int row = 1; row <= CellGrid::kRows; ++row) {
      if (!rows_equal(grid, last_, row)) return false;
    }
    return cursor_text(grid) == cursor_text(last_);
  }

  void flush_quiet_polls() {
    if (quiet_polls_ == 0) return;
    transcript += "polls with no change: " + std::to_string(quiet_polls_) + "\n";
    quiet_polls_ = 0;
  }

  void record(const std::string& what, const CellGrid& grid) {
    flush_quiet_polls();
    ++screens_;
    transcript += "screen " + std::to_string(screens_) + ": " + what + "\n";
    for (int row = 1; row <= CellGrid::kRows; ++row) {
      if (have_last_ && rows_equal(grid, last_, row)) continue;
      char label[8];
      std::snprintf(label, sizeof label, "  r%02d |", row);
      transcript += label + escaped_row(grid, row) + "| " + attr_runs(grid, row) + "\n";
    }
    if (!have_last_ || cursor_text(grid) != cursor_text(last_)) {
      transcript += "  cursor " + cursor_text(grid) + "\n";
    }
    last_ = grid;
    have_last_ = true;
  }

  std::deque<ScriptKey> keys_;
  bool colour_;
  CellGrid last_;
  bool have_last_ = false;
  int screens_ = 0;
  int quiet_polls_ = 0;
};

// LPT1 for the session: not ready the first time it is asked, ready after.
class SessionPrinter : public Printer {
 public:
  std::uint8_t status() override { return asked_++ == 0 ? 0x08 : 0x90; }
  bool begin_run() override { return true; }
  bool send(std::string_view bytes) override {
    printed += bytes;
    return true;
  }
  bool end_run() override { return true; }
  std::string printed;

 private:
  int asked_ = 0;
};

// The script, as a reader would go through the manual.
std::vector<ScriptKey> session_keys() {
  std::vector<ScriptKey> keys;
  auto k = [&](unsigned char c) { keys.push_back({ordinary(c), false}); };
  auto x = [&](std::uint8_t scan) { keys.push_back({extended(scan), false}); };
  auto text = [&](std::string_view t) {
    for (const char c : t) k(static_cast<unsigned char>(c));
  };
  auto ahead = [&](unsigned char c) { keys.push_back({ordinary(c), true}); };
  const unsigned char enter = kKeyEnter;
  const unsigned char esc = kKeyEsc;

  // The menu at start: arrows, the columns, typed letters, Enter.
  x(kScanDown), x(kScanDown), x(kScanUp), x(kScanEnd), x(kScanHome), x(kScanRight);
  x(kScanRight), x(kScanLeft), x(kScanUp), x(kScanDown), x(kScanPgDn);
  text("fr"), k(kKeyBackspace), text("x"), k(kKeyBackspace), k(kKeyBackspace), k(kKeyBackspace);
  k(kKeyBackspace), text("s"), k(enter);
  // Paging.
  x(kScanDown), x(kScanDown), x(kScanDown), k(' '), x(kScanUp), x(kScanUp), x(kScanPgDn);
  x(kScanPgDn), x(kScanPgUp), x(kScanHome), x(kScanUp), x(kScanPgUp), x(kScanEnd), x(kScanDown);
  x(kScanPgDn), x(kScanCtrlPgUp), x(kScanCtrlPgDn), x(kScanHome), x(0x68), x(0x67), x(0x71);
  x(kScanHome);
  // Sideways.
  x(kScanRight), x(kScanRight), x(kScanRight), k(kKeyTab), x(kScanShiftTab), x(kScanLeft);
  k(kKeyTab), k(kKeyTab), k(kKeyTab), x(kScanShiftTab), x(kScanShiftTab), x(kScanShiftTab);
  x(kScanShiftTab), x(kScanLeft), x(kScanLeft), x(kScanLeft), x(kScanLeft), x(kScanLeft);
  // Colours, the information box, keys without a meaning, the quit question.
  x(kScanAltC), x(kScanAltC), k('i'), x(0x3C), k('z'), x(0x3B), k(enter), k(esc), x(kScanUp);
  text("x"), k('n'), k(esc), k(esc);
  // A search with hits, the mark scrolling with the text, repeats.
  k('f'), text("needle"), k(enter), x(kScanDown), text("x"), text("g"), x(kScanDown);
  x(kScanDown), x(kScanUp), k('r'), k('r'), x(kScanRight), k('r'), x(kScanLeft), k('r');
  k('r'), k('r'), k('r'), k('r'), k('r'), k('r');
  // Local search with the default text, a cancelled prompt, a text that is
  // nowhere, an edited text and Esc at the mode question, Esc during a scan.
  k('f'), k(enter), k('l'), k('r'), k('r'), k('f'), k(esc), k('f'), text("zzz"), k(enter), k(enter);
  k('r'), k('f'), text("gee"), x(kScanHome), x(kScanDel), x(kScanRight), x(kScanLeft), x(kScanEnd);
  x(kScanIns), text("x"), x(kScanIns), k(kKeyBackspace), x(kScanUp), k(esc), k('r');
  k('f'), text("qqq"), k(enter), k('g'), ahead(esc);
  // Printing: not ready, Esc at the kind, refused page lengths, pages with
  // pauses, Esc while printing.
  k('p'), text("x"), k(esc), k('p'), text("z"), k(esc), k('p'), k('h'), k('c'), text("12");
  k(enter), k('s'), text("abc"), k(enter), k('w'), text("20"), k(enter), k('y'), k('y'), k('n');
  k('p'), k('e'), k(enter), k(enter), k('n'), ahead('x'), ahead(esc);
  // Saving to files: a new file, N and Esc at the overwrite question, Y, Esc
  // at the scope and at the name, a name that cannot be created, Esc while
  // writing.
  k('t'), k('c'), text("out.txt"), k(enter), k('t'), k(enter), k(enter), x(kScanDown), k('n');
  k('t'), k('w'), k(enter), k(esc), k('t'), k('w'), k(enter), k('y'), k('t'), k(esc), k('t');
  k('s'), k(esc), k('t'), k('w'), x(kScanHome), text("nodir/"), k(enter), k(esc), k('t'), k('w');
  text("gone.txt"), k(enter), ahead('x'), ahead(esc);
  // The menu from the pager, twice; the last colour scheme; quitting.
  k('m'), x(kScanRight), text("ins"), k(enter), k('m'), x(kScanEnd), k(esc), x(kScanAltC);
  x(kScanPgDn), k(' '), k(esc), k(enter);
  return keys;
}

// The whole session on a colour or a monochrome display: its transcript.
std::string run_session(bool colour) {
  TempDir dir;
  InDirectory in(dir.path());
  FixtureStore manual = FixtureStore::from_file("session.txt");
  const std::vector<ScriptKey> keys = session_keys();
  EXPECT_GE(keys.size(), 200u);

  RecordingPlatform platform(keys, colour);
  SessionPrinter printer;
  ScreenState screen;
  ViewerContext v{.screen = screen,
                  .platform = platform,
                  .store = manual.store(),
                  .search = {},
                  .file_name = {},
                  .printer = &printer};
  EXPECT_TRUE(start_viewer(v, {}));
  show_first_screen(v);
  run_key_loop(v);
  end_viewer(v);
  platform.last_screen(screen.grid);
  EXPECT_EQ(platform.keys_left(), 0u);
  EXPECT_EQ(platform.keys_read, static_cast<int>(keys.size()));

  platform.note("printed: " + digest(printer.printed));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    platform.note("file " + name + ": " + digest(dir.read(name)));
  }
  return platform.transcript;
}

void expect_as_recorded(const std::string& transcript, const std::string& fixture) {
  const char* record = std::getenv("TSC_SESSION_RECORD");
  if (record != nullptr && *record != '\0') {
    std::ofstream(std::string(record) + "/" + fixture, std::ios::binary) << transcript;
  }
  const std::string expected = tsc::test::fixture_source(fixture);
  if (transcript == expected) return;
  // Name the first line that differs rather than dumping both.
  std::size_t at = 0;
  while (at < expected.size() && at < transcript.size() && expected[at] == transcript[at]) ++at;
  const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  const int line_number =
      1 + static_cast<int>(std::count(expected.begin(), expected.begin() + from, '\n'));
  auto line_at = [from](const std::string& s) {
    if (from >= s.size()) return std::string("(end)");
    return s.substr(from, s.find('\n', from) - from);
  };
  ADD_FAILURE() << "the session's screens differ from " << fixture << " at line " << line_number
                << "\n  recorded: " << line_at(expected) << "\n  now:      " << line_at(transcript);
}

TEST(ViewerSession, EveryScreenOfARecordedSessionIsUnchanged) {
  expect_as_recorded(run_session(true), "session_screens.txt");
}

TEST(ViewerSession, EveryScreenOfTheSessionOnAMonochromeDisplayIsUnchanged) {
  expect_as_recorded(run_session(false), "session_screens_mono.txt");
}

}  // namespace
}  // namespace tsc::viewer
