/*
 * Checks the wording of a stop's message and the address that identifies where the stop was made.
 */
#include "shared/run_time_stop.h"

#include <gtest/gtest.h>

#include <regex>

namespace tsc {
namespace {

TEST(RunTimeStop, MessageHasTheModuleNamePaddedToEightAndAnAddress) {
  RunTimeStop stop("File not found");
  std::string m = stop_message(stop, "BBSTSC2");
  EXPECT_TRUE(std::regex_match(
      m, std::regex("File not found in module BBSTSC2  at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << m;
  EXPECT_EQ(stop_message(stop, "TSC-CFG").substr(0, 44),
            "File not found in module TSC-CFG  at address");
}

TEST(RunTimeStop, TheAddressTellsThePlacesApart) {
  RunTimeStop a("x");
  RunTimeStop b("x");
  // A copy keeps the address of its original, while a and b, made on different lines, differ after
  // the colon.
  RunTimeStop again = a;
  EXPECT_NE(a.address(), b.address());
  EXPECT_EQ(a.address(), again.address());
  EXPECT_EQ(a.address().substr(0, 5), b.address().substr(0, 5));  // same file
}

}  // namespace
}  // namespace tsc
