// Any bytes read as ACTIVITY.1 on 03/05/96: the reader, the call parser and
// the row builder never fail, and every row they write is one line, with no
// CR or LF inside it and no caller's "@" outside the row's own colour codes.
// With the second bit of the first byte set, the bytes are two node logs
// (split at the middle) merged, with the node mark and JSON lines, and every
// call's JSON line holds no control byte. Either way the rows and JSON lines
// are those of the plain reference walk, byte for byte. The first two bytes
// choose the listing options (input_of below) and the size of the blocks the
// logs are read in (1 to 31 bytes, or all at once), so that every line end,
// text and NUL comes to stand at the edge of a block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/day_listing.h"
#include "generator_adapter.h"
#include "reference_walk.h"
#include "shared/text_file.h"

namespace {

class CheckedRows final : public tsc::generator::LineSink {
 public:
  void write_line(std::string_view row) override {
    if (row.find('\r') != std::string_view::npos || row.find('\n') != std::string_view::npos) {
      __builtin_trap();
    }
    // Every "@" opens one of the row's own colour codes: "@", two hexadecimal
    // digits, "@".
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i] != '@') continue;
      if (i + 3 >= row.size() || !is_hex(row[i + 1]) || !is_hex(row[i + 2]) || row[i + 3] != '@') {
        __builtin_trap();
      }
      i += 3;
    }
    lines.emplace_back(row);
  }

 private:
  static bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

 public:
  std::vector<std::string> lines;
};

class CheckedJson final : public tsc::generator::LineSink {
 public:
  void write_line(std::string_view line) override {
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
    lines.emplace_back(line);
  }
  std::vector<std::string> lines;
};

// The --hide patterns and --collapse minutes the second byte picks from.
const std::vector<std::string> kHidden[] = {
    {},         {"sysop"}, {"*A*"}, {"[!A-M]*", "?"}, {"J*N S?I[LMN]*"}, {"*[*]*", "[a"},
    {"*", "x"}, {"@*"}};
const std::optional<int> kCollapse[] = {std::nullopt, 0, 5, 1440};

// How the first two bytes set up the run. The first: bit 0 the local mode,
// bit 1 two node logs (split at the middle, listed with --json and
// --node-mark), bit 2 --all-speeds, the top five bits the block size (0: the
// bytes in one block). The second: bits 0 to 2 the --hide patterns, bits 3
// and 4 --collapse, bit 5 --speed-label, bits 6 and 7 --last (none, 0, 1,
// 3).
tsc::generator::reference::WalkInput input_of(std::string_view bytes, unsigned first_byte,
                                              unsigned second_byte) {
  tsc::generator::reference::WalkInput input;
  input.local_mode = first_byte & 1 ? "ON" : "OFF";
  input.all_speeds = (first_byte & 4) != 0;
  input.hidden = kHidden[second_byte & 7];
  input.collapse = kCollapse[(second_byte >> 3) & 3];
  if (second_byte & 32) input.speed_label = "TELNT";
  const unsigned last = second_byte >> 6;
  if (last != 0) input.last = last == 1 ? 0 : last == 2 ? 1 : 3;
  if (bytes.size() > 1 && (first_byte & 2)) {
    const std::string_view first_half = bytes.substr(0, bytes.size() / 2);
    const std::string_view second_half = bytes.substr(bytes.size() / 2);
    input.logs = {{"ACTIVITY.1", std::string(first_half)},
                  {"ACTIVITY.2", std::string(second_half)}};
    input.named_logs = true;
    input.json = true;
    input.node_mark = true;
  } else {
    input.logs = {{"ACTIVITY.1", std::string(bytes)}};
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const unsigned first_byte = size > 0 ? data[0] : 0;
  const unsigned second_byte = size > 1 ? data[1] : 0;
  const tsc::generator::reference::WalkInput input = input_of(bytes, first_byte, second_byte);
  std::vector<std::unique_ptr<tsc::ByteReader>> readers;
  const std::vector<tsc::generator::NodeLog> logs =
      tsc::generator::reference::node_logs_of(input, readers, first_byte >> 3);
  CheckedRows rows;
  CheckedJson json;
  tsc::generator::list_day(logs, tsc::generator::reference::listing_settings_of(input), rows,
                           input.json ? &json : nullptr);
  const tsc::generator::reference::WalkLines want =
      tsc::generator::reference::reference_lines(input);
  if (rows.lines != want.rows || json.lines != want.json) __builtin_trap();
  return 0;
}
