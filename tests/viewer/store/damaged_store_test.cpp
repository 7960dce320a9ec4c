// A header whose counts, lengths or line offsets point past their tables is
// read within bounds: the viewer shows less, it never reads outside the store.

#include <gtest/gtest.h>

#include <string>

#include "store_builder/store_builder.h"
#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {
namespace {

namespace hl = header_layout;

TEST(DamagedStore, EveryReadStaysInsideTheStore) {
  store_builder::BuildResult built = store_builder::build_store("#section A\none\ntwo\n");
  ASSERT_TRUE(built.ok()) << built.error;
  std::vector<std::uint8_t> h = built.images.header;
  write_word(h, hl::kLineCount, 0xFFFF);
  write_word(h, hl::line_offset_at(1), 64500);  // no CR before the end of the text area
  write_word(h, hl::line_offset_at(2), 65000);  // beyond the text area
  h[hl::kTitle] = 200;
  h[hl::kHeadingCount] = 9;
  h[hl::kMenuCount] = 99;
  h[hl::kSectionCount] = 255;
  h[hl::kInfoCount] = 50;
  write_word(h, hl::section_start_at(2), 0);
  ManualStore s(built.images.text_area, h);

  EXPECT_EQ(s.line_count(), 16800);
  EXPECT_EQ(s.line_bytes(1), std::string(12, ' '));
  EXPECT_EQ(s.line_bytes(2), "");
  EXPECT_EQ(s.fetch_line_text(16800, true).size(), 255u);  // an unused entry, cut at 255
  EXPECT_EQ(s.title().size(), 30u);
  EXPECT_EQ(s.heading_count(), 3);
  EXPECT_EQ(s.menu_count(), 56);
  EXPECT_EQ(s.section_count(), 140);
  EXPECT_EQ(s.info_count(), 10);
  EXPECT_EQ(s.menu_heading(4), "");
  EXPECT_EQ(s.section_name(57), "");
  EXPECT_EQ(s.section_start(141), 0);
  EXPECT_EQ(s.info_line(11), "");
  // A section start of 0 gives an empty range instead of one reaching line 65535.
  EXPECT_EQ(s.section_range(0).last, 0);
}

TEST(DamagedStore, ShortImagesReadAsEmpty) {
  std::vector<std::uint8_t> text(10, 'x');
  std::vector<std::uint8_t> header(100, 0);
  ManualStore s(text, header);
  EXPECT_EQ(s.line_count(), 0);
  EXPECT_EQ(s.fetch_line_text(1, true), "");
  EXPECT_EQ(s.output_permission(), 0);
}

}  // namespace
}  // namespace tsc::viewer
