#include "configure/typed_answer.h"

#include "shared/text_items.h"

namespace tsc::configure {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

bool is_blank_or_tab(char c) {
  return c == ' ' || c == '\t';
}

std::size_t skip_blanks_and_tabs(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank_or_tab(line[pos])) ++pos;
  return pos;
}

// Whether only blanks and tabs stand from pos to the end of the line.
bool only_blanks_from(std::string_view line, std::size_t pos) {
  return skip_blanks_and_tabs(line, pos) == line.size();
}

}  // namespace

TextAnswer parse_text_answer(std::string_view line) {
  std::size_t start = skip_blanks_and_tabs(line, 0);
  if (start < line.size() && line[start] == kQuote) {
    std::size_t close = line.find(kQuote, start + 1);
    if (close == std::string_view::npos) return {std::string(line.substr(start + 1)), true};
    std::string value(line.substr(start + 1, close - start - 1));
    return {value, only_blanks_from(line, close + 1)};
  }
  std::size_t end = line.find(kComma, start);
  if (end == std::string_view::npos) end = line.size();
  std::string value(line.substr(start, end - start));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  // A comma ends the value; whatever comes with it is a second value.
  return {value, end == line.size()};
}

NumberAnswer parse_number_answer(std::string_view line) {
  std::size_t start = skip_blanks_and_tabs(line, 0);
  std::size_t used = 0;
  double value = parse_number_prefix(line.substr(start), true, &used);
  return {value, only_blanks_from(line, start + used)};
}

}  // namespace tsc::configure
