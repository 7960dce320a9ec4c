#pragma once
// Helpers for the generator's tests: logs written as lines, rows collected in
// memory, the worked example of a day with two calls, and a board's program
// directory laid out for the real program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/day_listing.h"
#include "shared/text_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::generator::test {

// Every line written, in order.
class CollectedLines final : public LineSink {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The lines as a log the board writes: each ended with CR LF.
inline std::string dos_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The time zone of this process set to a POSIX rule for as long as it lives
// (rules written out in full need no time zone database), the old one back
// afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* rule) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) old_ = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// US Eastern time with the rules of 1996: summer time from the first Sunday
// of April to the last Sunday of October.
inline constexpr const char* kEastern1996 = "EST5EDT,M4.1.0,M10.5.0";

// The plain listing of `day`: no option.
inline ListingSettings listing_for(const CalendarDate& day = {5, 3, 1996}) {
  ListingSettings settings;
  settings.day = day;
  return settings;
}

// The caller rows of a whole log, as a run on `day` would write them.
inline std::vector<std::string> rows_of_log(std::string_view log_bytes,
                                            const CalendarDate& day = {5, 3, 1996},
                                            std::string_view local_mode = "OFF") {
  ByteReader bytes(log_bytes);
  CollectedLines rows;
  ListingSettings settings = listing_for(day);
  settings.row.local_mode = local_mode;
  list_day({{&bytes, 1}}, settings, rows, nullptr);
  return rows.lines;
}

// A row as the caller sees it: without its colour codes ("@", two hexadecimal
// digits, "@").
inline std::string visible(std::string_view row) {
  static const std::regex kColourCode("@[0-9A-F][0-9A-F]@");
  return std::regex_replace(std::string(row), kColourCode, "");
}

// The user names of caller rows, as the rows show them.
inline std::vector<std::string> names_in(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (const std::string& row : rows) {
    std::size_t from = row.find("@0E@") + 4;
    if (row.compare(from, 9, "@0A@N@8B@") == 0) {
      from += 9;
    } else {
      from += 1;
    }
    names.push_back(row.substr(from, row.find("  ", from) - from));
  }
  return names;
}

// The caller rows of a whole display file: the lines between its two blocks.
inline std::vector<std::string> rows_of_display_file(std::string_view file) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < file.size();) {
    std::size_t end = file.find("\r\n", from);
    if (end == std::string_view::npos) end = file.size();
    lines.emplace_back(file.substr(from, end - from));
    from = end + 2;
  }
  constexpr std::size_t kHeaderLines = 7, kFooterLines = 6;
  if (lines.size() < kHeaderLines + kFooterLines) return {};
  return {lines.begin() + kHeaderLines, lines.end() - kFooterLines};
}

inline const std::string kSeparator(52, '-');

// BBSTSC.CFG as the configuration program writes it: local mode off, a message line.
inline const std::string kConfig = "OFF\r\n 0 \r\nWelcome\r\n";

// Files of a board's program directory, each name with its content: "/" makes
// a directory, "->PATH" a link to PATH.
using BoardFiles = std::vector<std::pair<std::string, std::string>>;

inline void lay_out(const tsc::test::TempDir& dir, const BoardFiles& files) {
  for (const auto& [name, content] : files) {
    if (content == "/") {
      ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0) << name;
    } else if (content.rfind("->", 0) == 0) {
      ASSERT_EQ(symlink(content.substr(2).c_str(), dir.file(name).c_str()), 0) << name;
    } else {
      dir.write(name, content);
    }
  }
}

// The real program in `dir`, as the board's batch file starts it.
inline tsc::test::RunResult run_bbstsc2(const tsc::test::TempDir& dir,
                                        const std::vector<std::string>& args = {}) {
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  return tsc::test::run_program(tsc::test::bin_path("bbstsc2"), args, options);
}

// The run ended with the stop `text`, whose message is the last line the
// program showed.
inline void expect_stop(const tsc::test::RunResult& result, const std::string& text) {
  EXPECT_EQ(result.exit_code, 255);
  ASSERT_FALSE(result.out.empty());
  ASSERT_EQ(result.out.back(), '\n');
  const std::string out = result.out.substr(0, result.out.size() - 1);
  const std::string last =
      out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
  EXPECT_TRUE(std::regex_match(
      last, std::regex(text + " in module BBSTSC2  at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << last;
}

// A day of two calls; the run date is 03/05/96.
inline std::vector<std::string> example_log_lines(std::string_view date = "03/05/96") {
  const std::string d(date);
  return {
      kSeparator,
      "14:05 JOHN SMITH [12] - Anytown, OK at 14400 bps " + d,
      "14:09 JOHN SMITH message left to ALL",
      "14:20 File GAMES.ZIP downloaded",
      "14:31 Paged sysop",
      "14:31 DROPPING CARRIER",
      kSeparator,
      "14:40 Mary Jones [3] - Springfield on locally " + d,
      "14:40 New user added",
      "14:52 Comment to sysop",
  };
}

inline const std::string kJohnSmithRow =
    "@09@14:05@0E@ JOHN SMITH                @0A@ANYTOWN, OK              "
    "@0D@@0D@14400 @0F@26  @0F@ 1   1@0E@  X";
inline const std::string kMaryJonesRowLocal =
    "@09@14:40@0E@@0A@N@8B@MARY JONES                @0A@SPRINGFIELD              "
    "@0D@@0D@local @0F@12  @0F@ 0   0@0E@C N";
inline const std::string kMaryJonesRowFast =
    "@09@14:40@0E@@0A@N@8B@MARY JONES                @0A@SPRINGFIELD              "
    "@0D@@0D@14400 @0F@12  @0F@ 0   0@0E@C N";

}  // namespace tsc::generator::test
