#pragma once
// A manual source read into the parts of a store: the lines of the manual and
// every header setting. Reading it checks everything the store layout limits,
// so a source that reads without error always fits the store.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsc::store_builder {

// The brace escapes of a source: how a source line that is plain text names a
// TAB, a markup code, a fragment byte or any other byte value.
enum class EscapeContext {
  kManualLine,  // a line of the manual: fragment escapes allowed, CR refused
  kHeaderText,  // title, heading, section name, info line: no fragment escapes
};

struct Unescaped {
  std::string bytes;
  std::string error;            // empty when every escape was understood
  bool uses_fragments = false;  // a {f:...} escape occurred
};

Unescaped unescape(std::string_view text, EscapeContext context);

// The source itself.
enum OutputPermission : int { kPrintOnly = 1, kFileOnly = 2, kPrintAndFile = 3, kNoOutput = 0 };

struct ManualSource {
  std::string title;
  int left_margin = 0;
  int colour_scheme = 0;
  std::vector<std::string> headings;
  int menu_colour = 1;
  std::vector<std::string> section_names;     // the first sections' names, in order
  std::vector<std::uint16_t> section_starts;  // manual line numbers, ascending
  bool fragments_on = false;
  std::vector<std::string> info_lines;
  int output_permission = kPrintAndFile;
  std::vector<std::string> lines;  // without their CR
};

struct ReadResult {
  ManualSource source;
  std::string error;  // "line L: what is wrong"; empty when the source is sound
};

ReadResult read_manual_source(std::string_view text);

}  // namespace tsc::store_builder
