/*
 * Lays a manual out as two byte images, a text area and a header that says where each line of that
 * text begins. build_store reads the source first and goes on to lay_out_store only if the reader
 * reported no error. The layout fills both images with filler bytes, places the text, and then
 * writes the header fields, using the offsets the text step returned. The layout checks no limits
 * itself and relies on the reader for them.
 */
#include "store_builder/store_builder.h"

#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::store_builder {

namespace hl = viewer::header_layout;

namespace {

// What the shipped stores hold in every byte no field uses.
constexpr std::uint8_t kUnusedHeaderByte = 0x49;
constexpr std::uint8_t kUnusedTextByte = ' ';
constexpr std::uint8_t kCr = 0x0D;

// Keeps only the low eight bits, so the value must already lie in 0..255.
std::uint8_t byte_of(int value) {
  return static_cast<std::uint8_t>(value);
}

// Lines one after another from the start, each ended by its CR; returns the
// offset of each line.
std::vector<std::uint16_t> lay_out_text(const ManualSource& source,
                                        std::vector<std::uint8_t>& text) {
  // The lines with one CR each must fit in text, since at is not compared with its size. Lines
  // "ab" and "" get offsets 0 and 3: an empty line still takes its CR.
  std::vector<std::uint16_t> offsets;
  std::size_t at = 0;
  for (const std::string& line : source.lines) {
    offsets.push_back(static_cast<std::uint16_t>(at));
    for (char c : line) text[at++] = static_cast<std::uint8_t>(c);
    text[at++] = kCr;
  }
  return offsets;
}

}  // namespace

StoreImages lay_out_store(const ManualSource& source) {
  StoreImages images;
  // Both images get their full size here, before anything is written into them by index; bytes
  // that no later write reaches keep the filler.
  images.text_area.assign(viewer::kTextAreaSize, kUnusedTextByte);
  images.header.assign(hl::kSize, kUnusedHeaderByte);
  std::vector<std::uint16_t> offsets = lay_out_text(source, images.text_area);

  std::span<std::uint8_t> h = images.header;
  h[hl::kFormatByte] = 1;
  h[hl::kLeftMargin] = byte_of(source.left_margin);
  h[hl::kColourScheme] = byte_of(source.colour_scheme);
  viewer::write_string(h, hl::kTitle, hl::kTitleCapacity, source.title);

  h[hl::kHeadingCount] = byte_of(static_cast<int>(source.headings.size()));
  // Header entries are numbered from 1 and the vectors from 0, hence the k + 1 here and the
  // similar steps below.
  for (std::size_t k = 0; k < source.headings.size(); ++k) {
    viewer::write_string(h, hl::heading_at(static_cast<int>(k + 1)), hl::kNameCapacity,
                         source.headings[k]);
  }
  h[hl::kMenuColour] = byte_of(source.menu_colour);
  h[hl::kMenuCount] = byte_of(static_cast<int>(source.section_names.size()));
  for (std::size_t i = 0; i < source.section_names.size(); ++i) {
    viewer::write_string(h, hl::section_name_at(static_cast<int>(i + 1)), hl::kNameCapacity,
                         source.section_names[i]);
  }

  // The first reserved word repeats the line count, the others are zero.
  const auto line_count = static_cast<std::uint16_t>(offsets.size());
  viewer::write_word(h, hl::reserved_word_at(1), line_count);
  for (std::size_t i = 2; i <= hl::kReservedWordCount; ++i) {
    viewer::write_word(h, hl::reserved_word_at(static_cast<int>(i)), 0);
  }
  viewer::write_word(h, hl::kLineCount, line_count);
  for (std::size_t n = 0; n < offsets.size(); ++n) {
    viewer::write_word(h, hl::line_offset_at(static_cast<int>(n + 1)), offsets[n]);
  }

  // This count is separate from kMenuCount, because the manual may have more section starts than
  // section names.
  h[hl::kSectionCount] = byte_of(static_cast<int>(source.section_starts.size()));
  for (std::size_t i = 0; i < source.section_starts.size(); ++i) {
    viewer::write_word(h, hl::section_start_at(static_cast<int>(i + 1)), source.section_starts[i]);
  }
  h[hl::kFragmentsOn] = source.fragments_on ? 1 : 0;
  h[hl::kInfoCount] = byte_of(static_cast<int>(source.info_lines.size()));
  for (std::size_t i = 0; i < source.info_lines.size(); ++i) {
    viewer::write_string(h, hl::info_line_at(static_cast<int>(i + 1)), hl::kInfoCapacity,
                         source.info_lines[i]);
  }
  h[hl::kOutputPermission] = byte_of(source.output_permission);
  return images;
}

BuildResult build_store(std::string_view source_text) {
  ReadResult read = read_manual_source(source_text);
  if (!read.error.empty()) return {{}, read.error};
  return {lay_out_store(read.source), {}};
}

}  // namespace tsc::store_builder
