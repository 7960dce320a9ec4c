// Any bytes read as ACTIVITY.1 on 03/05/96: the reader, the call parser and
// the row builder never fail, and every row they write is one line, with no
// CR or LF inside it and no caller's "@" outside the row's own colour codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/line_sink.h"
#include "generator/log_pass.h"
#include "shared/byte_reader.h"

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
    ++count;
  }

 private:
  static bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

 public:
  std::size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte chooses the local mode, so both ways of showing a local call run.
  std::string_view local_mode = size > 0 && (data[0] & 1) ? "ON" : "OFF";
  tsc::ByteReader log_bytes(bytes);
  CheckedRows rows;
  tsc::generator::list_day_rows(log_bytes, "03/05/96", local_mode, rows);
  return 0;
}
