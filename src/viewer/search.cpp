#include "viewer/search.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/output_scope.h"
#include "viewer/pager.h"
#include "viewer/screen/colours.h"
#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/store/line_text.h"

namespace tsc::viewer {

namespace {

std::size_t byte(char c) {
  return static_cast<unsigned char>(c);
}

}  // namespace

PatternFinder::PatternFinder(std::string_view pattern) : pattern_(pattern) {
  const std::size_t m = pattern_.size();
  if (m == 0) return;
  skip_.fill(m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[byte(pattern_[i])] = m - 1 - i;
  skip_[byte(pattern_[m - 1])] = 0;
}

std::size_t PatternFinder::find_one(std::string_view text) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == pattern_[0]) return i + 1;
  }
  return 0;
}

std::size_t PatternFinder::find(std::string_view text) const {
  const std::size_t m = pattern_.size();
  if (m == 0 || text.size() < m) return 0;
  if (m == 1) return find_one(text);
  std::size_t end = m - 1;  // the text index under the pattern's last character
  while (end < text.size()) {
    const std::size_t shift = skip_[byte(text[end])];
    if (shift != 0) {
      end += shift;
      continue;
    }
    std::size_t k = 0;
    while (k < m && text[end - k] == pattern_[m - 1 - k]) ++k;
    if (k == m) return end - m + 2;
    end += 1;
  }
  return 0;
}

void upper_in_place(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(upper_char(static_cast<unsigned char>(text[i])));
  }
}

namespace {

// The keyboard and the progress figure are looked at only every 80 lines, so
// that the screen writes do not slow the scan of a long manual.
constexpr int kProgressEvery = 80;
constexpr int kPercentCol = 13;
constexpr int kUnsuccessfulPauseMs = 1500;
// The hit goes on the eleventh text row, with ten lines of context above.
constexpr int kLinesAboveHit = 10;

enum class ScanEnd { hit, none, cancelled };

struct ScanResult {
  ScanEnd end = ScanEnd::none;
  int line = 0;
  std::size_t position = 0;
};

// "Text to find: " with the last text as default. false when the reader left
// with Esc; the search text is kept as it was then.
bool ask_search_text(ViewerContext& v) {
  const std::optional<std::string> text =
      prompt_line(v.screen, v.platform, v.store, v.top_line, "Text to find: ", v.search.text);
  if (!text) return false;
  v.search.text = *text;
  v.search.pattern = upper_text(*text);
  return true;
}

// Global or local, the last mode as default. false for Esc.
bool ask_search_mode(ViewerContext& v) {
  const std::string question =
      std::string(" <G>lobal or <L>ocal search? ") + (v.search.global ? "G " : "L ");
  const unsigned char answer =
      ask_one_key(v.screen, v.platform, v.store, v.top_line, {question, "GL\r\x1b"});
  if (answer == 'G') v.search.global = true;
  if (answer == 'L') v.search.global = false;
  return answer != kKeyEsc;
}

void set_range_from_mode(ViewerContext& v) {
  v.line_range =
      v.search.global ? LineRange{1, v.store.line_count()} : v.store.section_range(v.top_line);
  v.line_range_set = true;
}

// The range a repeat search works in: the one the last search or output set.
LineRange current_range(const ViewerContext& v) {
  if (v.line_range_set) return v.line_range;
  return {1, v.store.line_count()};
}

int first_line_to_scan(const ViewerContext& v, bool repeat, LineRange range) {
  if (repeat && v.search.continuation_set) return v.search.continuation_line;
  return range.first;
}

void show_percentage(ScreenState& s, int line, LineRange range) {
  char figure[16];
  std::snprintf(figure, sizeof figure, "%3d%%", search_percentage(line, range));
  write_at(s, kPercentCol, kStatusRow, s.prompt_attr, figure);
}

// The hidden marker stays in the searched text but takes no column on the
// screen, so the markers before a hit shift where the hit is shown.
std::size_t screen_position(const char* text, std::size_t position) {
  std::size_t markers = 0;
  for (std::size_t i = 0; i + 1 < position; ++i) {
    if (static_cast<unsigned char>(text[i]) == kHiddenMarker) ++markers;
  }
  return position - markers;
}

ScanResult scan(ViewerContext& v, const PatternFinder& finder, int from, LineRange range,
                bool repeat) {
  char text[kMaxLineText];
  for (int line = from; line <= range.last; ++line) {
    const bool first_of_repeat = repeat && line == from;
    if (line % kProgressEvery == 0 && !first_of_repeat) {
      if (esc_pressed(v)) return {ScanEnd::cancelled};
      show_percentage(v.screen, line, range);
    }
    const std::size_t length =
        v.store.fetch_line_text(static_cast<std::uint16_t>(line), false, text);
    upper_in_place(text, length);
    const std::size_t position = finder.find(std::string_view(text, length));
    if (position != 0) return {ScanEnd::hit, line, screen_position(text, position)};
  }
  return {ScanEnd::none};
}

void place_hit(ViewerContext& v, int line, std::size_t position) {
  v.search.continuation_line = static_cast<std::uint16_t>(line + 1);
  v.search.continuation_set = true;
  // Not held back at the end of the manual: a hit near the end may leave blank
  // rows under the last line.
  v.top_line = static_cast<std::uint16_t>(line > kLinesAboveHit ? line - kLinesAboveHit : 1);
  // The matched characters are marked where the screen shows them.
  v.mark = HitMark{line, v.store.left_margin() + static_cast<int>(position) - v.h_offset,
                   static_cast<int>(v.search.text.size())};
}

std::string_view unsuccessful_message(bool repeat, bool global) {
  if (repeat) {
    return global ? "- Repeat (global) search unsuccessful -"
                  : "- Repeat (local) search unsuccessful -";
  }
  return global ? "- Global search unsuccessful -" : "- Local search unsuccessful -";
}

void report_unsuccessful(ViewerContext& v, bool repeat) {
  ScreenState& s = v.screen;
  clear_status_row(s);
  write_centred(s, 1, CellGrid::kCols, kStatusRow, role_colours(s.monochrome()).notice,
                unsuccessful_message(repeat, v.search.global));
  v.platform.pause_ms(s.grid, kUnsuccessfulPauseMs);
}

}  // namespace

int search_percentage(int line, LineRange range) {
  const int done = line - range.first;
  const int size = range.last - range.first + 1;
  if (done <= 0 || size <= 0) return 0;
  return (200 * done + size) / (2 * size);
}

void run_search(ViewerContext& v) {
  const bool repeat = v.search.repeat;
  if (!repeat) {
    if (!ask_search_text(v)) return;
    const bool mode_chosen = ask_search_mode(v);
    // Esc at the mode question still leaves the range of the mode as it
    // stood: a later R searches there with the new text.
    set_range_from_mode(v);
    if (!mode_chosen) return;
  }
  ScreenState& s = v.screen;
  write_at(s, 1, kStatusRow, s.prompt_attr, " Searching (    ) ");
  const LineRange range = current_range(v);
  const PatternFinder finder(v.search.pattern);
  const ScanResult result = scan(v, finder, first_line_to_scan(v, repeat, range), range, repeat);
  switch (result.end) {
    case ScanEnd::cancelled:
      forget_hit_mark(v);
      redraw_pager_screen(v);
      return;
    case ScanEnd::hit:
      place_hit(v, result.line, result.position);
      break;
    case ScanEnd::none:
      report_unsuccessful(v, repeat);
      break;
  }
  redraw_pager_screen(v);
}

}  // namespace tsc::viewer
