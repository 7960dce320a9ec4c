#pragma once
// A small manual store laid out byte by byte for tests: the lines and the
// header fields a test cares about, everything else as the shipped store
// fills it. The image owns the text, so it must outlive the store over it.

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer::test {

struct StoreContents {
  std::vector<std::string> lines{};
  std::string title{};
  int left_margin = 0;
  int colour_scheme = 13;
  std::vector<std::string> section_names{};     // menu_count is their number
  std::vector<std::uint16_t> section_starts{};  // section_count is their number
  std::vector<std::string> info_lines{};
  int output_permission = 3;
  bool fragments_on = false;
};

class StoreImage {
 public:
  explicit StoreImage(const StoreContents& c)
      : text_(kTextAreaSize, ' '), header_(header_layout::kSize, 0x49) {
    namespace h = header_layout;
    std::size_t offset = 0;
    for (std::size_t n = 0; n < c.lines.size(); ++n) {
      put_word(h::kLineOffsets + 2 * n, offset);
      for (const char ch : c.lines[n]) text_[offset++] = static_cast<std::uint8_t>(ch);
      text_[offset++] = 0x0D;
    }
    header_[h::kFormatByte] = 1;
    header_[h::kLeftMargin] = static_cast<std::uint8_t>(c.left_margin);
    header_[h::kColourScheme] = static_cast<std::uint8_t>(c.colour_scheme);
    put_string(h::kTitle, c.title);
    header_[h::kHeadingCount] = 0;
    header_[h::kMenuColour] = 1;
    header_[h::kMenuCount] = static_cast<std::uint8_t>(c.section_names.size());
    for (std::size_t i = 0; i < c.section_names.size(); ++i) {
      put_string(h::kSectionNames + i * (h::kNameCapacity + 1), c.section_names[i]);
    }
    for (std::size_t i = 0; i < 7; ++i) put_word(h::kReservedWords + 2 * i, 0);
    put_word(h::kReservedWords, c.lines.size());
    put_word(h::kLineCount, c.lines.size());
    header_[h::kSectionCount] = static_cast<std::uint8_t>(c.section_starts.size());
    for (std::size_t i = 0; i < c.section_starts.size(); ++i) {
      put_word(h::kSectionStarts + 2 * i, c.section_starts[i]);
    }
    header_[h::kFragmentsOn] = c.fragments_on ? 1 : 0;
    header_[h::kInfoCount] = static_cast<std::uint8_t>(c.info_lines.size());
    for (std::size_t i = 0; i < c.info_lines.size(); ++i) {
      put_string(h::kInfoLines + i * (h::kInfoCapacity + 1), c.info_lines[i]);
    }
    header_[h::kOutputPermission] = static_cast<std::uint8_t>(c.output_permission);
  }

  // Stores are copied header and all, but the text stays here.
  ManualStore store() const { return ManualStore(text_, header_); }

 private:
  void put_word(std::size_t at, std::size_t value) {
    header_[at] = static_cast<std::uint8_t>(value & 0xFF);
    header_[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
  void put_string(std::size_t at, const std::string& s) {
    header_[at] = static_cast<std::uint8_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
      header_[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
  }

  std::vector<std::uint8_t> text_;
  std::vector<std::uint8_t> header_;
};

}  // namespace tsc::viewer::test
