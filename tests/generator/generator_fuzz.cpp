// Any bytes read as ACTIVITY.1 on 03/05/96: the reader, the call parser and
// the row builder never fail, and every row they write is one line, with no
// CR or LF inside it and no caller's "@" outside the row's own colour codes.
// With the second bit of the first byte set, the bytes are two node logs
// (split at the middle) merged with --hide, and every call's JSON
// line holds no control byte. Either way the rows and JSON lines are those of
// the plain reference walk, byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/call_json.h"
#include "generator/caller_row.h"
#include "generator/day_listing.h"
#include "generator/line_sink.h"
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

class CheckedCalls final : public tsc::generator::CallSink {
 public:
  CheckedCalls(CheckedRows& rows, std::string_view local_mode) : rows_(rows, local_mode) {}
  void take(const tsc::generator::CallRecord& call, int node) override {
    rows_.write(call);
    json.push_back(tsc::generator::call_json(call, node));
    for (char c : json.back()) {
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
  }
  std::vector<std::string> json;

 private:
  tsc::generator::CallerRowWriter rows_;
};

void list_two_logs(std::string_view bytes, std::string_view local_mode) {
  std::string_view first_half = bytes.substr(0, bytes.size() / 2);
  std::string_view second_half = bytes.substr(bytes.size() / 2);
  tsc::ByteReader first(first_half);
  tsc::ByteReader second(second_half);
  CheckedRows rows;
  CheckedCalls calls(rows, local_mode);
  tsc::generator::list_day({{&first, 1}, {&second, 2}}, "03/05/96", {"sysop"}, calls);

  tsc::generator::reference::WalkInput input;
  input.logs = {{"ACTIVITY.1", std::string(first_half)}, {"ACTIVITY.2", std::string(second_half)}};
  input.named_logs = true;
  input.local_mode = local_mode;
  input.hidden = {"sysop"};
  input.json = true;
  tsc::generator::reference::WalkLines want = tsc::generator::reference::reference_lines(input);
  if (rows.lines != want.rows || calls.json != want.json) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte chooses the local mode, so both ways of showing a local call run.
  std::string_view local_mode = size > 0 && (data[0] & 1) ? "ON" : "OFF";
  if (size > 1 && (data[0] & 2)) {
    list_two_logs(bytes, local_mode);
    return 0;
  }
  tsc::ByteReader log_bytes(bytes);
  CheckedRows rows;
  tsc::generator::list_day_rows(log_bytes, "03/05/96", local_mode, rows);
  tsc::generator::reference::WalkInput input;
  input.logs = {{"ACTIVITY.1", std::string(bytes)}};
  input.local_mode = local_mode;
  if (rows.lines != tsc::generator::reference::reference_lines(input).rows) __builtin_trap();
  return 0;
}
