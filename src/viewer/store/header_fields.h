#pragma once
// The header record of the manual store: where each field lies, and reading
// and writing its single bytes, little-endian words and length-byte strings.
// The viewer reads with these; the store builder writes with them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tsc::viewer::header_layout {

inline constexpr std::size_t kSize = 36946;
inline constexpr std::size_t kFormatByte = 0;
inline constexpr std::size_t kLeftMargin = 1;
inline constexpr std::size_t kColourScheme = 2;
inline constexpr std::size_t kTitle = 3;  // length byte + 30
inline constexpr std::size_t kTitleCapacity = 30;
inline constexpr std::size_t kHeadingCount = 34;
inline constexpr std::size_t kMenuHeadings = 35;  // 3 x (length byte + 40)
inline constexpr std::size_t kMenuColour = 158;
inline constexpr std::size_t kMenuCount = 159;
inline constexpr std::size_t kSectionNames = 160;  // 56 x (length byte + 40)
inline constexpr std::size_t kNameCapacity = 40;
inline constexpr std::size_t kReservedWords = 2456;  // 7 words
inline constexpr std::size_t kLineCount = 2470;
// 16800 words, entry n at kLineOffsets + 2 * (n - 1)
inline constexpr std::size_t kLineOffsets = 2472;
inline constexpr std::size_t kMaxLines = 16800;
inline constexpr std::size_t kSectionCount = 36072;
inline constexpr std::size_t kSectionStarts = 36073;  // 140 words
inline constexpr std::size_t kMaxSectionStarts = 140;
inline constexpr std::size_t kFragmentsOn = 36353;
inline constexpr std::size_t kInfoCount = 36354;
inline constexpr std::size_t kInfoLines = 36355;  // 10 x (length byte + 58)
inline constexpr std::size_t kInfoCapacity = 58;
inline constexpr std::size_t kOutputPermission = 36945;
inline constexpr std::size_t kMaxMenuNames = 56;
inline constexpr std::size_t kMaxHeadings = 3;
inline constexpr std::size_t kMaxInfoLines = 10;

// Where the k-th (from 1) entry of each repeated field lies.
inline constexpr std::size_t heading_at(int k) {
  return kMenuHeadings + (k - 1) * 41;
}
inline constexpr std::size_t section_name_at(int i) {
  return kSectionNames + (i - 1) * 41;
}
inline constexpr std::size_t line_offset_at(int n) {
  return kLineOffsets + (n - 1) * 2;
}
inline constexpr std::size_t section_start_at(int i) {
  return kSectionStarts + (i - 1) * 2;
}
inline constexpr std::size_t info_line_at(int i) {
  return kInfoLines + (i - 1) * 59;
}
inline constexpr std::size_t reserved_word_at(int i) {
  return kReservedWords + (i - 1) * 2;
}
inline constexpr std::size_t kReservedWordCount = 7;

}  // namespace tsc::viewer::header_layout

namespace tsc::viewer {

inline std::uint16_t read_word(std::span<const std::uint8_t> h, std::size_t at) {
  return static_cast<std::uint16_t>(h[at] | (h[at + 1] << 8));
}

inline void write_word(std::span<std::uint8_t> h, std::size_t at, std::uint16_t value) {
  h[at] = static_cast<std::uint8_t>(value & 0xFF);
  h[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The string in the field at `at`; a length byte beyond the capacity is read
// as the capacity, so a damaged header never reads into the next field.
inline std::string_view read_string(std::span<const std::uint8_t> h, std::size_t at,
                                    std::size_t capacity) {
  std::size_t length = h[at] < capacity ? h[at] : capacity;
  return {reinterpret_cast<const char*>(h.data() + at + 1), length};
}

// Writes the length byte and the characters; text beyond the capacity is cut
// off. Capacity bytes past the text are left as they were.
inline void write_string(std::span<std::uint8_t> h, std::size_t at, std::size_t capacity,
                         std::string_view text) {
  std::size_t length = text.size() < capacity ? text.size() : capacity;
  h[at] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) h[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace tsc::viewer
