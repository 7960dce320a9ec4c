/*
 * Splits the bytes of a file, or of memory, into lines and sorts them into calls with keys and bad
 * lines with reasons. Both readers feed a LineCollector, which joins pieces across chunks and
 * writes into the CallsFile it refers to. So the date must be set before the first line ends, and
 * finish() must follow the last add(), or a last line without a newline is lost.
 */
#include "notify/calls_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "shared/file_descriptor.h"
#include "shared/guarded_path.h"
#include "shared/root_run.h"

namespace tsc::notify {
namespace {

std::uint64_t fingerprint_of(int number, std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(number);
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

bool is_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool is_whole_number(const CallField* field) {
  if (field == nullptr || field->kind != ValueKind::number) return false;
  return field->text.find_first_not_of("0123456789") == std::string::npos;
}

// Lines as they come, a chunk at a time: each whole line handed to the
// listing, the bytes of an overlong one dropped as they arrive.
class LineCollector {
 public:
  LineCollector(CallsFile& file, const std::string& date) : file_(file), date_(date) {}

  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      // line_ never grows past kLongestLine, even in a file with no newline, and overlong_ stays
      // set until the line ends.
      if (line_.size() + piece.size() > kLongestLine) {
        overlong_ = true;
      } else {
        line_.append(piece);
      }
      if (end == std::string_view::npos) return;
      end_line();
      bytes.remove_prefix(end + 1);
    }
  }

  void finish() {
    if (!line_.empty() || overlong_) end_line();
  }

 private:
  void end_line() {
    ++number_;
    std::string_view line = line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (overlong_) {
      bad("longer than " + std::to_string(kLongestLine) + " bytes", line);
    } else if (line.find_first_not_of(" \t") != std::string_view::npos) {
      take(line);
    }
    line_.clear();
    overlong_ = false;
  }

  void bad(std::string problem, std::string_view line) {
    file_.bad_lines.push_back({number_, std::move(problem), fingerprint_of(number_, line)});
  }

  void take(std::string_view line) {
    ListedCall listed;
    std::string problem = read_call(line, listed.call);
    // Looked up even after a failed read, so both tests below ask about problem first and the
    // first reason stands.
    const CallField* date = listed.call.field("date");
    if (problem.empty() && date != nullptr &&
        (date->kind != ValueKind::string || !is_iso_date(date->text))) {
      problem = "a date that is not YYYY-MM-DD";
    }
    const CallField* seq = listed.call.field("seq");
    if (problem.empty() && seq != nullptr && !is_whole_number(seq))
      problem = "a seq that is not a number";
    if (!problem.empty()) {
      bad(std::move(problem), line);
      return;
    }
    listed.date = date != nullptr ? date->text : date_;
    const CallObject& c = listed.call;
    // Quoting the time and the user keeps blanks or quotes inside them from making two different
    // calls look alike.
    const std::string who = listed.date + " " + c.text("node") + " " + json_string(c.text("time")) +
                            " " + json_string(c.text("user"));
    // Lines with a seq are counted as well, so old_key is what the line would get without one: two
    // calls alike end in #1 and #2.
    const std::string counted = who + " #" + std::to_string(++seen_[who]);
    if (seq != nullptr) {
      listed.key = who + " seq " + seq->text;
      listed.old_key = counted;
    } else {
      listed.key = counted;
    }
    // Last, because date and seq point into the fields that move away here.
    file_.calls.push_back(std::move(listed));
  }

  CallsFile& file_;
  const std::string& date_;
  std::string line_;
  bool overlong_ = false;
  int number_ = 0;
  std::map<std::string, int> seen_;  // calls of each date, node, time and user so far
};

}  // namespace

std::string local_date(std::int64_t seconds_since_epoch) {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

CallsFile read_calls(std::string_view bytes, const std::string& date) {
  CallsFile file;
  file.date = date;
  LineCollector lines(file, file.date);
  lines.add(bytes);
  lines.finish();
  return file;
}

CallsFile read_calls_file(const std::string& path) {
  CallsFile file;
  int err = 0;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the test
  // for a regular file then refuses.
  FileDescriptor fd = open_guarded(path, O_RDONLY | O_NONBLOCK, 0, err);
  if (!fd.is_open()) {
    file.missing = err == ENOENT;
    if (!file.missing) file.problem = err == ELOOP ? "is a symbolic link" : std::strerror(err);
    return file;
  }
  struct stat st {};
  // Asks about the open descriptor, so the checks hold for the file being read even if the path is
  // replaced meanwhile.
  if (fstat(fd.get(), &st) != 0) {
    file.problem = std::strerror(errno);
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    file.problem = "is not a regular file";
    return file;
  }
  if (st.st_size > kLargestFile) {
    file.problem = "is larger than " + std::to_string(kLargestFile / (1024 * 1024)) +
                   " MiB, more than a day's calls ever take: not read";
    return file;
  }
  file.problem = refused_source(st);
  if (!file.problem.empty()) return file;
  file.date = local_date(st.st_mtim.tv_sec);
  LineCollector lines(file, file.date);
  char buffer[64 * 1024];
  for (std::int64_t left = st.st_size; left > 0;) {
    const ReadResult r = fd.read(buffer, std::min<std::size_t>(sizeof buffer, left));
    if (r.error != 0) {
      // A list cut short would look like a whole one, so what was collected is dropped. lines
      // refers to this object and is not used again.
      file = CallsFile{};
      file.problem = std::strerror(r.error);
      return file;
    }
    // The file has become shorter than its size at opening.
    if (r.count == 0) break;
    lines.add(std::string_view(buffer, r.count));
    left -= static_cast<std::int64_t>(r.count);
  }
  lines.finish();
  return file;
}

}  // namespace tsc::notify
