#include "sample_log/program.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "generator/program.h"
#include "sample_log/activity_logs.h"

namespace tsc::sample_log {
namespace {

using generator::CalendarDate;

int usage() {
  std::fprintf(stderr,
               "usage: tsc-sample-log [--date MM/DD/YY] sample FILE\n"
               "       tsc-sample-log [--date MM/DD/YY] [--percent N] large FILE MEGABYTES\n");
  return 2;
}

bool parse_date(std::string_view text, CalendarDate* date) {
  unsigned month = 0, day = 0, year = 0;
  char tail = 0;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%2u/%2u/%2u%c", &month, &day, &year, &tail) != 3) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  *date = {static_cast<int>(day), static_cast<int>(month),
           static_cast<int>(year < 80 ? 2000 + year : 1900 + year)};
  return true;
}

CalendarDate day_before(const CalendarDate& date) {
  std::tm t{};
  t.tm_mday = date.day - 1;
  t.tm_mon = date.month - 1;
  t.tm_year = date.year - 1900;
  t.tm_hour = 12;  // clear of any change of the clocks
  std::mktime(&t);
  return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

bool write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

int write_sample(const std::string& path, const CalendarDate& date) {
  std::string log = fill_sample_template(bundled_sample_template(), generator::run_date_text(date),
                                         generator::run_date_text(day_before(date)));
  if (!write_whole(path, log)) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}

int write_large(const std::string& path, const CalendarDate& date, unsigned percent,
                const std::string& megabytes) {
  char* end = nullptr;
  unsigned long long size = std::strtoull(megabytes.c_str(), &end, 10);
  if (end == megabytes.c_str() || *end != '\0' || size == 0) return usage();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return 1;
  }
  LargeLogRequest request;
  request.bytes = size << 20;
  request.run_date = generator::run_date_text(date);
  request.percent_of_day = percent;
  LargeLogSummary summary;
  bool ok = write_large_log(out, request, &summary);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path.c_str());
    return 1;
  }
  std::printf("%llu bytes, %llu calls, %llu of %s\n",
              static_cast<unsigned long long>(summary.bytes),
              static_cast<unsigned long long>(summary.calls),
              static_cast<unsigned long long>(summary.calls_of_day), request.run_date.c_str());
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  CalendarDate date = generator::local_system_date();
  unsigned percent = 5;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--date") {
      if (!parse_date(argv[i + 1], &date)) return usage();
    } else if (option == "--percent") {
      percent = static_cast<unsigned>(std::atoi(argv[i + 1]));
      if (percent > 100) return usage();
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  std::string_view mode = argv[i];
  if (mode == "sample" && argc - i == 2) return write_sample(argv[i + 1], date);
  if (mode == "large" && argc - i == 3) return write_large(argv[i + 1], date, percent, argv[i + 2]);
  return usage();
}

}  // namespace tsc::sample_log
