#include "viewer/store/line_text.h"

#include "viewer/store/fragment_dictionary.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

constexpr std::string_view kTabBlanks = "        ";

// What one text byte becomes in fetched text; empty for a dropped code.
std::string_view piece_of(const char& c, bool fragments_on, bool keep_codes) {
  auto b = static_cast<unsigned char>(c);
  if (b == kTab) return kTabBlanks;
  if (fragments_on && FragmentDictionary::is_fragment_byte(b)) return FragmentDictionary::text(b);
  if (!keep_codes && is_markup_code(b)) return {};
  return {&c, 1};
}

}  // namespace

std::size_t expand_line(std::string_view line, bool fragments_on, bool keep_codes,
                        char (&out)[kMaxLineText]) {
  std::size_t length = 0;
  for (const char& c : line) {
    for (char p : piece_of(c, fragments_on, keep_codes)) {
      if (length == kMaxLineText) return length;
      out[length++] = p;
    }
  }
  return length;
}

std::size_t expanded_length(std::string_view line, bool fragments_on) {
  std::size_t length = 0;
  for (const char& c : line) length += piece_of(c, fragments_on, true).size();
  return length;
}

}  // namespace tsc::viewer
