/*
 * Runs the listing on one WalkInput in three ways: in memory block by block, in memory in pieces
 * side by side, and in process on real files in a directory. The two in-memory ways take their
 * settings from listing_settings_of and give back lines. The run on files takes its options from
 * options_of and run_date_for and gives back the bytes of the files it finds afterwards. A field
 * added to WalkInput therefore has to be carried over on both routes. A failed step in setting up
 * files or directories aborts the process.
 */
#include "generator_adapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "generator/day_listing.h"
#include "generator/piece_listing.h"
#include "generator/program.h"
#include "shared/text_file.h"

namespace tsc::generator::reference {
namespace {

constexpr const char* kJsonName = "calls.jsonl";

void write_file(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  // One write may take fewer bytes than asked for, so the loop goes on from where the last one
  // ended. Empty bytes skip the loop and leave an empty file.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string read_file(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened reads as empty, so a run that made no such file gives the same
  // result as one that left it empty.
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// The date of the run that lists `input`'s day as `input` says it is told.
CalendarDate run_date_for(const WalkInput& input, GeneratorOptions& options) {
  const CalendarDate day{input.day, input.month, input.year};
  switch (input.day_given) {
    case WalkInput::DayGiven::run_date:
      return day;
    case WalkInput::DayGiven::day_option:
      options.day = day;
      // The run date differs from the listed day, so the day has to reach the listing through the
      // option.
      return {1, 1, 1990};
    case WalkInput::DayGiven::yesterday: {
      options.yesterday = true;
      std::tm next{};
      // The day may run past the month's end, since mktime carries it over: 31 December 1995 goes
      // in as day 32 of month 11 and comes out as 1 January 1996. Starting from noon, an hour's
      // daylight-saving shift cannot change the date.
      next.tm_mday = day.day + 1;
      next.tm_mon = day.month - 1;
      next.tm_year = day.year - 1900;
      next.tm_hour = 12;
      std::mktime(&next);
      return {next.tm_mday, next.tm_mon + 1, next.tm_year + 1900};
    }
  }
  return day;
}

// The day is not set here: run_date_for adds it to the same options. The local mode is absent
// because the run on files gets it from BBSTSC.CFG.
GeneratorOptions options_of(const WalkInput& input) {
  GeneratorOptions options;
  if (input.named_logs) {
    for (const LogFile& log : input.logs) options.logs.push_back(log.name);
  }
  options.last = input.last;
  options.hidden = input.hidden;
  options.collapse = input.collapse;
  if (input.json) options.json_file = kJsonName;
  options.all_speeds = input.all_speeds;
  options.speed_label = input.speed_label;
  options.node_mark = input.node_mark;
  return options;
}

// The current directory for the run, the old one back afterwards.
class InDirectory {
 public:
  // The old directory is opened before chdir, while "." still means it. The working directory
  // belongs to the whole process, so other threads must not rely on relative paths during this
  // object's life.
  explicit InDirectory(const std::string& path)
      : old_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (old_ < 0 || chdir(path.c_str()) != 0) std::abort();
  }
  ~InDirectory() {
    if (fchdir(old_) != 0) std::abort();
    close(old_);
  }
  // A copy would close the same descriptor a second time.
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int old_;
};

// Every line written, in order.
class Collected final : public LineSink {
 public:
  explicit Collected(std::vector<std::string>& lines) : lines_(lines) {}
  void write_line(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace

ListingSettings listing_settings_of(const WalkInput& input) {
  ListingSettings settings;
  settings.day = CalendarDate{input.day, input.month, input.year};
  settings.hidden = input.hidden;
  settings.collapse = input.collapse;
  settings.last = input.last;
  settings.row.local_mode = input.local_mode;
  settings.row.every_speed = input.all_speeds;
  settings.row.speed_label = input.speed_label;
  settings.row.node_mark = input.node_mark;
  return settings;
}

std::vector<NodeLog> node_logs_of(const WalkInput& input,
                                  std::vector<std::unique_ptr<ByteReader>>& readers,
                                  std::size_t block_size) {
  std::vector<NodeLog> logs;
  for (std::size_t i = 0; i < input.logs.size(); ++i) {
    // Each NodeLog holds a bare pointer to its reader. The readers sit behind unique_ptr so that
    // their addresses stay put as the vector grows, and the caller must keep `readers` for as long
    // as the logs are used.
    readers.push_back(std::make_unique<ByteReader>(input.logs[i].bytes, block_size));
    const int node = input.named_logs ? node_number(input.logs[i].name, i + 1) : 1;
    logs.push_back({readers.back().get(), node});
  }
  return logs;
}

WalkLines list_in_blocks(const WalkInput& input, std::size_t block_size) {
  std::vector<std::unique_ptr<ByteReader>> readers;
  const std::vector<NodeLog> logs = node_logs_of(input, readers, block_size);
  WalkLines lines;
  Collected rows(lines.rows), json(lines.json);
  list_day(logs, listing_settings_of(input), rows, input.json ? &json : nullptr);
  return lines;
}

namespace {

// Lines as the listing writes them, one by one or as bytes with their line
// ends, taken apart into lines again.
class LinesApart final : public LineOutput {
 public:
  explicit LinesApart(std::string_view line_end) : line_end_(line_end) {}
  void write_line(std::string_view line) override {
    bytes_ += line;
    bytes_ += line_end_;
  }
  std::string_view line_end() const override { return line_end_; }
  void write_lines(std::string_view bytes) override { bytes_ += bytes; }
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    // With "\r\n" as the line end, "a\r\nb" gives "a" from 0 to 1, goes on at 3, finds no further
    // end and gives "b". No bytes give no lines, while a lone line end gives one empty line.
    for (std::size_t from = 0; from < bytes_.size();) {
      std::size_t end = bytes_.find(line_end_, from);
      if (end == std::string::npos) end = bytes_.size();  // a line without its end, to be seen
      lines.push_back(bytes_.substr(from, end - from));
      from = end + line_end_.size();
    }
    return lines;
  }

 private:
  std::string_view line_end_;
  std::string bytes_;
};

}  // namespace

WalkLines list_in_pieces(const WalkInput& input, std::uint64_t piece_size, unsigned threads) {
  const LogFile& log = input.logs.at(0);
  const int node = input.named_logs ? node_number(log.name, 1) : 1;
  const ListingSettings settings = listing_settings_of(input);
  // The lambda holds `settings` and `node` by reference for all pieces; both are const and outlive
  // the call.
  const PieceLister list_piece = [&](std::uint64_t, ByteReader& piece, std::uint64_t& calls,
                                     LineSink& rows, LineSink* json) {
    list_day({{&piece, node, &calls}}, settings, rows, json);
  };
  LinesApart rows("\r\n"), json("\n");
  list_in_pieces(BytesInMemory(log.bytes), log.bytes.size(), {threads, piece_size, input.last},
                 list_piece, rows, input.json ? &json : nullptr);
  return {rows.lines(), json.lines()};
}

GeneratorResult run_generator_on(const WalkInput& input, const std::string& directory) {
  std::vector<std::string> written;
  auto put = [&](const std::string& name, const std::string& bytes) {
    write_file(directory + "/" + name, bytes);
    written.push_back(directory + "/" + name);
  };
  // Without named logs each log goes to the same ACTIVITY.1, so only the last one's bytes would
  // remain.
  for (const LogFile& log : input.logs) put(input.named_logs ? log.name : "ACTIVITY.1", log.bytes);
  put("BBSTSC.CFG", input.local_mode + "\r\n 0 \r\n" + input.message_line + "\r\n");

  GeneratorOutcome outcome;
  {
    // The inner block ends before the results are read, so a relative `directory` means the same
    // place again.
    InDirectory in(directory);
    GeneratorOptions options = options_of(input);
    // This must come before generate_quietly, as it may also set the day or yesterday in
    // `options`.
    const CalendarDate today = run_date_for(input, options);
    outcome = generate_quietly(today, options);
  }

  GeneratorResult result;
  result.exit_status = outcome.exit_status;
  result.stop_message = outcome.stop_message;
  result.output.callers = read_file(directory + "/CALLERS.BBS");
  if (input.json) result.output.json = read_file(directory + "/" + kJsonName);
  // Both output names are listed whether or not the run made them; unlink merely fails on one that
  // is not there.
  written.push_back(directory + "/CALLERS.BBS");
  written.push_back(directory + "/" + kJsonName);
  for (const std::string& path : written) unlink(path.c_str());
  return result;
}

}  // namespace tsc::generator::reference
