/*
 * Builds the three-line batch that leaves the call mark, and recognises such a batch whatever
 * directory it names, by comparing its fixed parts with the text built for an empty directory.
 */
#include "post/board_batch.h"

#include <vector>

#include "post/call_marker.h"

namespace tsc::post {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::vector<std::string> board_batch_lines(std::string_view program_dir) {
  std::string mark(program_dir);
  if (mark.empty() || mark.back() != '\\') mark += "\\";
  mark += kMarkerName;
  return {
      "@echo off",
      "rem The call has ended: tsc-post on the host updates the callers list.",
      "echo call ended> " + mark,
  };
}

}  // namespace

std::string board_batch_text(std::string_view program_dir) {
  std::string text;
  for (const std::string& line : board_batch_lines(program_dir)) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

bool is_board_batch(std::string_view bytes) {
  // Everything but the directory in the last line is fixed.
  const std::string empty = board_batch_text("");
  const std::string mark = std::string("\\") + std::string(kMarkerName) + std::string(kLineEnd);
  const std::size_t front = empty.size() - mark.size();
  // The size test comes first, as the subtractions below would wrap around on shorter input. For
  // C:\TSC the batch is 6 bytes longer than the empty one, and those 6 bytes at front are the
  // directory.
  return bytes.size() >= empty.size() && bytes.substr(0, front) == empty.substr(0, front) &&
         bytes.substr(bytes.size() - mark.size()) == mark &&
         bytes.substr(front, bytes.size() - empty.size()).find_first_of("\r\n") ==
             std::string_view::npos;
}

}  // namespace tsc::post
