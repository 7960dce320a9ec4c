/*
 * Checks the JSON made for one call and the escaping of one string. The first test alters a single
 * record step by step, so later expectations depend on fields set earlier. The second has an
 * independent parser, jq, read the string back.
 */
#include "generator/call_json.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/cp437.h"
#include "support/process.h"

namespace tsc::generator {
namespace {

TEST(CallJson, SpeedIsANumberLocalOrNull) {
  JsonDay day({5, 3, 1996});
  auto call_json = [&](const CallRecord& call, int node) {
    return generator::call_json(call, CallSource{1, node, 1}, day);
  };
  CallRecord call;
  call.user_name = "ANN";
  call.speed_cell = "@0D@ 1200 ";
  call.logged_speed = "1200";
  EXPECT_NE(call_json(call, 2).find(R"("speed":1200,)"), std::string::npos);
  call.speed_cell = std::string(kLocalSpeed);
  call.logged_speed = "";
  EXPECT_NE(call_json(call, 2).find(R"("speed":"local",)"), std::string::npos);
  // With no speed in the cell, the logged text decides: empty gives null, "0" gives the number 0.
  call.speed_cell = std::string(kNoSpeed);
  EXPECT_NE(call_json(call, 2).find(R"("speed":null,)"), std::string::npos);
  call.logged_speed = "0";
  EXPECT_NE(call_json(call, 2).find(R"("speed":0,)"), std::string::npos);
  call.letters.end_flag = 'E';
  EXPECT_NE(call_json(call, 2).find(R"("end":"time limit","node":2,)"), std::string::npos);
}

// Every byte of code page 437 in one JSON string, read back by jq: control
// bytes come back as themselves, every other byte as its glyph.
TEST(CallJson, EveryByteReadsBackThroughAJsonParser) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  std::string bytes, want;
  // Byte 0 is left out; the range is 1 to 255.
  for (int b = 1; b < 256; ++b) {
    bytes.push_back(static_cast<char>(b));
    if (b < 0x20 || b == 0x7F) {
      want.push_back(static_cast<char>(b));
    } else {
      append_cp437_utf8(want, static_cast<unsigned char>(b));
    }
  }
  std::string json;
  append_json_string(json, bytes);
  tsc::test::RunOptions options;
  options.input = json;
  // With -j jq prints the bare string without a line end, so the output can be compared byte for
  // byte.
  tsc::test::RunResult result = tsc::test::run_program(jq, {"-j", "."}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, want);
}

}  // namespace
}  // namespace tsc::generator
