#pragma once
// Finding a fixed text in a run of bytes, the leftmost place first: every test
// of a log line comes down to it, and so does the pass over the lines of other
// days. A text is looked for by two of its bytes, the least common ones in a
// log; where the processor has AVX2, 32 places are tried at once by those two
// bytes and only the places where both stand are compared in full. Elsewhere
// one byte is found with memchr and the text compared there.

#include <cstddef>
#include <string_view>

namespace tsc::generator {

// A text to look for in the log, with the two of its bytes the search goes by.
struct LogText {
  // By the least common byte and the least common of the others (the last of
  // equals): blanks fill every line up and lower-case letters and digits make
  // most of the rest, while signs and capitals are rarer.
  constexpr LogText(std::string_view t)
      : LogText(t, rarest_byte(t, t.size()), rarest_byte(t, rarest_byte(t, t.size()))) {}
  constexpr LogText(const char* t) : LogText(std::string_view(t)) {}
  // By two bytes of the caller's choice, for a text whose telling bytes are
  // not its rarest (a date, whose slashes every date has).
  constexpr LogText(std::string_view t, std::size_t first, std::size_t second)
      : text(t), anchor(first), second_anchor(second), trailing_blanks(blanks_at_end(t)) {}

  static constexpr int commonness(char c) {
    if (c == ' ') return 4;
    if (c >= 'a' && c <= 'z') return 3;
    if (c >= '0' && c <= '9') return 2;
    if (c >= 'A' && c <= 'Z') return 1;
    return 0;
  }
  // The first rarest byte, or with `besides` a real place, the last rarest of
  // the others (a text of one byte has only that one).
  static constexpr std::size_t rarest_byte(std::string_view t, std::size_t besides) {
    if (t.empty()) return 0;
    const bool first_wins = besides == t.size();
    std::size_t best = besides == 0 && t.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (i == besides) continue;
      int c = commonness(t[i]), b = commonness(t[best]);
      if (c < b || (!first_wins && c == b)) best = i;
    }
    return best;
  }

  static constexpr std::size_t blanks_at_end(std::string_view t) {
    std::size_t n = 0;
    while (n < t.size() && t[t.size() - 1 - n] == ' ') ++n;
    return n;
  }

  std::string_view text;
  std::size_t anchor;
  std::size_t second_anchor;
  std::size_t trailing_blanks;  // a text can reach this far into the blanks after a line
};

inline constexpr std::size_t kTextNotFound = static_cast<std::size_t>(-1);

// How many bytes past its end a search may read of a buffer that leaves it
// that room, so that it takes whole vectors up to the end.
inline constexpr std::size_t kSearchSlack = 32;

// The offset where `text` first starts within bytes[0, size), or
// kTextNotFound. Bytes up to `readable` (at least `size`) may be read, never
// taken into a match: kSearchSlack more than `size` lets the search run at
// full speed to the end.
std::size_t find_text(const char* bytes, std::size_t size, std::size_t readable,
                      const LogText& text);

// The same for several texts in the same bytes at once, text k within
// bytes[0, sizes[k]) (each at most `readable`): `found[k]` is where it first
// starts, or kTextNotFound. One call for all the texts a line is tested for.
void find_texts(const char* bytes, std::size_t readable, const LogText* texts,
                const std::size_t* sizes, std::size_t count, std::size_t* found);

// The same without vectors, as a processor without AVX2 searches: held to the
// same results as find_texts by the tests.
void find_texts_portably(const char* bytes, std::size_t readable, const LogText* texts,
                         const std::size_t* sizes, std::size_t count, std::size_t* found);

}  // namespace tsc::generator
