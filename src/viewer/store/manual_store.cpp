/*
 * Answers questions about the manual by decoding fixed positions in a private header copy and
 * slicing lines out of the text area. A line number goes through the header's offset table to a
 * start in the text, and the bytes up to the next CR are then expanded or measured. Counts are
 * clamped to their tables and indexes are checked before use, so a damaged header yields empty or
 * shortened results. Setters change only the header copy, and the section names need one
 * preparation pass before they share a width.
 */
#include "viewer/store/manual_store.h"

#include <algorithm>
#include <cstring>

#include "viewer/store/header_fields.h"
#include "viewer/store/line_text.h"

namespace tsc::viewer {

namespace hl = header_layout;

namespace {

constexpr std::uint8_t kCr = 0x0D;

// A count byte read no further than the table it counts can hold.
int count_at(const std::vector<std::uint8_t>& h, std::size_t at, std::size_t capacity) {
  return static_cast<int>(std::min<std::size_t>(h[at], capacity));
}

}  // namespace

// Only a view of the text area is kept, so the caller's bytes must outlive the store and any line
// view taken from it.
ManualStore::ManualStore(std::span<const std::uint8_t> text_area,
                         std::span<const std::uint8_t> header)
    : text_(text_area), header_(header.begin(), header.end()) {
  // A short header image reads as zeros past its end rather than out of bounds.
  header_.resize(hl::kSize, 0);
}

std::uint16_t ManualStore::line_count() const {
  std::uint16_t n = read_word(header_, hl::kLineCount);
  return n < hl::kMaxLines ? n : static_cast<std::uint16_t>(hl::kMaxLines);
}

std::string_view ManualStore::line_bytes(std::uint16_t n) const {
  if (n == 0 || n > line_count()) return {};
  std::size_t start = read_word(header_, hl::line_offset_at(n));
  // Besides rejecting a bad offset, this keeps the size subtraction below from wrapping round.
  if (start >= text_.size()) return {};
  const auto* begin = text_.data() + start;
  const void* cr = std::memchr(begin, kCr, text_.size() - start);
  // Without a CR the line runs to the end of the text area.
  std::size_t length = cr ? static_cast<const std::uint8_t*>(cr) - begin : text_.size() - start;
  return {reinterpret_cast<const char*>(begin), length};
}

int ManualStore::item_width(unsigned char b) const {
  if (b == kTab) return 8;
  if (fragments_on() && FragmentDictionary::is_fragment_byte(b)) {
    return static_cast<int>(FragmentDictionary::text(b).size());
  }
  // A '~' takes no column here although fetched text keeps it, so a fetched line's length is not
  // its screen width.
  if (is_markup_code(b) || b == kHiddenMarker) return 0;
  return 1;
}

std::string_view ManualStore::fragment(unsigned char b) const {
  // The fragments setting is not consulted here; a caller has to test fragments_on() first.
  return FragmentDictionary::text(b);
}

bool ManualStore::fragments_on() const {
  return header_[hl::kFragmentsOn] != 0;
}

std::size_t ManualStore::fetch_line_text(std::uint16_t n, bool keep_codes, char (&out)[255]) const {
  return expand_line(line_bytes(n), fragments_on(), keep_codes, out);
}

std::string ManualStore::fetch_line_text(std::uint16_t n, bool keep_codes) const {
  char buffer[kMaxLineText];
  std::size_t length = fetch_line_text(n, keep_codes, buffer);
  return std::string(buffer, length);
}

std::string_view ManualStore::title() const {
  return read_string(header_, hl::kTitle, hl::kTitleCapacity);
}

int ManualStore::left_margin() const {
  return header_[hl::kLeftMargin];
}

int ManualStore::colour_scheme() const {
  return header_[hl::kColourScheme];
}

void ManualStore::set_colour_scheme(int k) {
  header_[hl::kColourScheme] = static_cast<std::uint8_t>(k);
}

int ManualStore::heading_count() const {
  return count_at(header_, hl::kHeadingCount, hl::kMaxHeadings);
}

std::string_view ManualStore::menu_heading(int k) const {
  // The bound is the table's capacity, not heading_count(), so entries past the count can still be
  // read.
  if (k < 1 || k > static_cast<int>(hl::kMaxHeadings)) return {};
  return read_string(header_, hl::heading_at(k), hl::kNameCapacity);
}

int ManualStore::menu_colour() const {
  return header_[hl::kMenuColour];
}

void ManualStore::set_menu_colour(int c) {
  header_[hl::kMenuColour] = static_cast<std::uint8_t>(c);
}

int ManualStore::menu_count() const {
  return count_at(header_, hl::kMenuCount, hl::kMaxMenuNames);
}

std::string_view ManualStore::section_name(int i) const {
  if (i < 1 || i > static_cast<int>(hl::kMaxMenuNames)) return {};
  return read_string(header_, hl::section_name_at(i), hl::kNameCapacity);
}

void ManualStore::set_section_name(int i, std::string_view name) {
  if (i < 1 || i > static_cast<int>(hl::kMaxMenuNames)) return;
  write_string(header_, hl::section_name_at(i), hl::kNameCapacity, name);
}

int ManualStore::section_count() const {
  return count_at(header_, hl::kSectionCount, hl::kMaxSectionStarts);
}

std::uint16_t ManualStore::section_start(int i) const {
  // Lines count from 1, so 0 cannot be mistaken for a real start.
  if (i < 1 || i > static_cast<int>(hl::kMaxSectionStarts)) return 0;
  return read_word(header_, hl::section_start_at(i));
}

int ManualStore::info_count() const {
  return count_at(header_, hl::kInfoCount, hl::kMaxInfoLines);
}

std::string_view ManualStore::info_line(int i) const {
  if (i < 1 || i > static_cast<int>(hl::kMaxInfoLines)) return {};
  return read_string(header_, hl::info_line_at(i), hl::kInfoCapacity);
}

int ManualStore::output_permission() const {
  return header_[hl::kOutputPermission];
}

namespace {

// The line before a section start; a start of 0 only occurs in a damaged
// header and gives an empty range rather than wrapping round to 65535.
std::uint16_t line_before(std::uint16_t start) {
  return start == 0 ? 0 : static_cast<std::uint16_t>(start - 1);
}

}  // namespace

LineRange ManualStore::section_range(std::uint16_t line) const {
  const int count = section_count();
  const std::uint16_t n = line_count();
  // With no lines either, this is {1, 0}, an empty range because last lies below first.
  if (count == 0) return {1, n};
  // A line above the first start (a preamble) is printed and searched with
  // section 1.
  if (line < section_start(1)) {
    return {section_start(1), count > 1 ? line_before(section_start(2)) : n};
  }
  for (int i = 1; i < count; ++i) {
    if (section_start(i) <= line && line < section_start(i + 1)) {
      return {section_start(i), line_before(section_start(i + 1))};
    }
  }
  return {section_start(count), n};
}

int ManualStore::section_index_of_line(std::uint16_t line) const {
  const int count = menu_count();
  for (int i = 1; i < count; ++i) {
    if (line < section_start(i + 1)) return i;
  }
  return count;
}

void ManualStore::prepare_section_names() {
  const int count = menu_count();
  std::size_t width = 0;
  for (int i = 1; i <= count; ++i) {
    std::string_view name = section_name(i);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // The name is copied before writing, since its view may lie over the very header bytes being
    // replaced.
    set_section_name(i, std::string(name));
    width = std::max(width, name.size());
  }
  // Padding needs a second pass because the widest name is known only after all are trimmed:
  // "Intro" and "Setup A" give width 7, so "Intro" gains two blanks.
  for (int i = 1; i <= count; ++i) {
    std::string name(section_name(i));
    name.resize(width, ' ');
    set_section_name(i, name);
  }
  name_width_ = static_cast<int>(width);
}

}  // namespace tsc::viewer
