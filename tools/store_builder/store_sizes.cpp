#include "store_builder/store_sizes.h"

#include <limits>
#include <vector>

#include "viewer/store/header_fields.h"
#include "viewer/store/line_text.h"
#include "viewer/store/manual_store.h"

namespace tsc::store_builder {
namespace {

using viewer::FragmentDictionary;

// The fewest bytes that show the line's text once fragments are on: at each
// place either the byte itself or one fragment byte for a fragment that
// starts there. A byte that is itself 127 or above cannot stand as it is (the
// pound sign has a fragment of its own); kNone when such a byte has none.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

std::size_t packed_length(const std::string& line) {
  const std::size_t n = line.size();
  std::vector<std::size_t> fewest(n + 1, kNone);
  fewest[n] = 0;
  for (std::size_t i = n; i-- > 0;) {
    if (fewest[i + 1] != kNone &&
        static_cast<unsigned char>(line[i]) < FragmentDictionary::kFirstByte) {
      fewest[i] = fewest[i + 1] + 1;
    }
    for (int b = FragmentDictionary::kFirstByte; b <= FragmentDictionary::kLastByte; ++b) {
      const std::string_view text = FragmentDictionary::text(static_cast<unsigned char>(b));
      if (line.compare(i, text.size(), text) != 0 || fewest[i + text.size()] == kNone) continue;
      if (fewest[i + text.size()] + 1 < fewest[i]) fewest[i] = fewest[i + text.size()] + 1;
    }
  }
  return fewest[0];
}

std::string figure(const char* what, std::size_t value, std::size_t limit) {
  return std::string(what) + std::to_string(value) + " of " + std::to_string(limit) + "\n";
}

}  // namespace

StoreSizes measure_store(const ManualSource& source) {
  StoreSizes sizes;
  sizes.lines = source.lines.size();
  sizes.named_sections = source.section_names.size();
  sizes.section_starts = source.section_starts.size();
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const std::string& line = source.lines[i];
    sizes.text_bytes += line.size() + 1;
    const std::size_t packed = source.fragments_on ? line.size() : packed_length(line);
    if (packed == kNone && sizes.unpackable_line == 0) sizes.unpackable_line = i + 1;
    if (packed != kNone) sizes.packed_bytes += packed + 1;
  }
  return sizes;
}

std::string size_report(const StoreSizes& sizes) {
  std::string report;
  report += figure("lines:                     ", sizes.lines, viewer::header_layout::kMaxLines);
  report += figure("named sections:            ", sizes.named_sections,
                   viewer::header_layout::kMaxMenuNames);
  report += figure("section starts:            ", sizes.section_starts,
                   viewer::header_layout::kMaxSectionStarts);
  report += figure("text bytes:                ", sizes.text_bytes, viewer::kTextAreaSize);
  if (sizes.unpackable_line != 0) {
    return report + "text bytes with fragments: none, manual line " +
           std::to_string(sizes.unpackable_line) + " holds a byte no fragment stands for\n";
  }
  report += figure("text bytes with fragments: ", sizes.packed_bytes, viewer::kTextAreaSize);
  return report;
}

}  // namespace tsc::store_builder
