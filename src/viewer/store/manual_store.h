#pragma once
// The manual built into the viewer: a text area of CR-ended lines and the
// fixed-layout header that describes it (title, sections, menu texts, line
// table, information box, settings). Lines are numbered from 1.
//
// The text area is read in place; the header is copied once so that the few
// fields the viewer changes while it runs (colour scheme, menu colour, section
// names) can change in memory. Nothing is ever written back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsc::viewer {

inline constexpr std::size_t kTextAreaSize = 64512;

// Markup codes in the text: they switch a style on or off and take no column.
inline constexpr unsigned char kBoldOn = 6, kBoldOff = 5;
inline constexpr unsigned char kItalicOn = 16, kItalicOff = 17;
inline constexpr unsigned char kUnderlineOn = 3, kUnderlineOff = 4;
inline constexpr unsigned char kHiddenMarker = '~';
inline constexpr unsigned char kTab = 9;

inline bool is_markup_code(unsigned char b) {
  return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17;
}
inline bool is_switch_on_code(unsigned char b) {
  return b == 3 || b == 6 || b == 16;
}

struct LineRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

class ManualStore {
 public:
  // A store over a text area (kTextAreaSize bytes) and a header image
  // (header_layout::kSize bytes); the header is copied, the text is not.
  ManualStore(std::span<const std::uint8_t> text_area, std::span<const std::uint8_t> header);

  // The manual compiled into the program.
  static ManualStore built_in();

  std::uint16_t line_count() const;
  // The bytes of line n (1..N) without its CR; empty for n outside 1..N.
  std::string_view line_bytes(std::uint16_t n) const;
  // Screen columns a text byte takes: 8 for TAB, a fragment's length for a
  // fragment byte while fragments are on, 0 for markup codes and '~', else 1.
  int item_width(unsigned char b) const;
  // The fragment text a byte stands for while fragments are on (b in 127..254).
  std::string_view fragment(unsigned char b) const;
  bool fragments_on() const;
  // Line n as plain text of at most 255 characters: TAB as 8 blanks, fragments
  // written out, markup codes kept or dropped, '~' always kept; empty above N.
  // Writes into the caller's buffer and returns the length, so that a scan over
  // every line allocates nothing.
  std::size_t fetch_line_text(std::uint16_t n, bool keep_codes, char (&out)[255]) const;
  std::string fetch_line_text(std::uint16_t n, bool keep_codes) const;

  LineRange section_range(std::uint16_t line) const;
  // 1..menu_count; only meaningful while menu_count >= 1.
  int section_index_of_line(std::uint16_t line) const;
  // Trims trailing blanks of every section name, then pads all to the widest.
  void prepare_section_names();
  int name_width() const { return name_width_; }
  void set_name_width(int w) { name_width_ = w; }

  // Header fields.
  std::string_view title() const;
  int left_margin() const;
  int colour_scheme() const;
  void set_colour_scheme(int k);
  int heading_count() const;
  std::string_view menu_heading(int k) const;  // 1..3
  int menu_colour() const;
  void set_menu_colour(int c);
  int menu_count() const;
  std::string_view section_name(int i) const;  // 1..56
  void set_section_name(int i, std::string_view name);
  int section_count() const;
  std::uint16_t section_start(int i) const;  // 1..140
  int info_count() const;
  std::string_view info_line(int i) const;  // 1..10
  int output_permission() const;

  std::span<const std::uint8_t> header_bytes() const { return header_; }

 private:
  std::span<const std::uint8_t> text_;
  std::vector<std::uint8_t> header_;
  int name_width_ = 0;
};

}  // namespace tsc::viewer
