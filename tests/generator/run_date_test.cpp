/*
 * Checks that run_date_text turns a day, month and year into zero-padded month/day/year text, so
 * 2000 ends in "00".
 */
#include "generator/run_date.h"

#include <gtest/gtest.h>

namespace tsc::generator {
namespace {

TEST(RunDate, MonthDayAndYearAsTwoDigitsEach) {
  EXPECT_EQ(run_date_text({5, 3, 1996}), "03/05/96");
  EXPECT_EQ(run_date_text({12, 11, 1995}), "11/12/95");
  EXPECT_EQ(run_date_text({31, 12, 2000}), "12/31/00");
  EXPECT_EQ(run_date_text({1, 1, 2025}), "01/01/25");
}

}  // namespace
}  // namespace tsc::generator
