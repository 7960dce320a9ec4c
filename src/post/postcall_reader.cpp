/*
 * Gets the three answers back from the batch's bytes by holding them against the batch tsc-cfg
 * would write. The bytes are cut into lines, the answers are taken from the ends of three of them,
 * and then the whole batch is built again from those answers and compared line by line. The first
 * mismatch ends the read, with ok left false, the line's number and a problem text.
 */
#include "post/postcall_reader.h"

#include <cstdio>
#include <vector>

namespace tsc::post {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Lines 1, 4 and 5 end with an answer: the batch written for empty answers
// gives the text in front of it. Line 2 and the others are checked whole
// against the batch built again from the answers found.
constexpr int kProgramDirLine = 1;
constexpr int kDisplayFileLine = 4;
constexpr int kActivityDirLine = 5;

AnswersRead refused(int line, std::string problem) {
  AnswersRead read;
  read.line = line;
  read.problem = std::move(problem);
  return read;
}

std::string quoted(std::string_view text) {
  return "\"" + printable(text) + "\"";
}

}  // namespace

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // A char can be negative, and would then print as \xFFFFFFE9 instead of \xE9.
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
  }
  return out;
}

AnswersRead read_postcall_answers(std::string_view bytes) {
  const std::vector<std::string> shape = configure::postcall_lines({});
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find(kLineEnd);
    const int number = static_cast<int>(lines.size()) + 1;
    if (end == std::string_view::npos) {
      return refused(number, "does not end with CR LF");
    }
    if (lines.size() == shape.size()) {
      return refused(
          number, "is one more than the " + std::to_string(shape.size()) + " lines tsc-cfg writes");
    }
    std::string_view line = bytes.substr(0, end);
    // The cut is at the first CR LF, so a CR or LF found here stands alone.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return refused(number, "holds a line end of its own");
    }
    lines.push_back(line);
    bytes.remove_prefix(end + kLineEnd.size());
  }
  if (lines.size() < shape.size()) {
    return refused(static_cast<int>(lines.size()) + 1,
                   "is missing: tsc-cfg writes " + std::to_string(shape.size()) + " lines");
  }

  AnswersRead read;
  // Indexed by the 1-based line number, so entry 0 is unused and null marks a line without an
  // answer.
  std::string* answer_of_line[] = {nullptr, &read.answers.program_dir,  nullptr,
                                   nullptr, &read.answers.display_file, &read.answers.activity_dir};
  for (int number : {kProgramDirLine, kDisplayFileLine, kActivityDirLine}) {
    const std::string& front = shape[number - 1];
    std::string_view line = lines[number - 1];
    if (line.substr(0, front.size()) != front) {
      return refused(number, "does not begin with " + quoted(front));
    }
    *answer_of_line[number] = std::string(line.substr(front.size()));
  }
  // This finds what the front check cannot: a change in a line without an answer, or an answer
  // that does not give the same line when written again.
  const std::vector<std::string> expected = configure::postcall_lines(read.answers);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (lines[i] != expected[i]) {
      return refused(static_cast<int>(i) + 1,
                     "is " + quoted(lines[i]) + " where tsc-cfg writes " + quoted(expected[i]));
    }
  }
  read.ok = true;
  return read;
}

}  // namespace tsc::post
