#include "generator/text_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tsc::generator {
namespace {

template <typename Word>
inline Word word_at(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether the text stands at `at`: compared a word at a time, the last word
// overlapping the one before it, so that a text of a few bytes takes two
// comparisons and no loop.
inline bool stands_at(const char* at, std::string_view text) {
  const char* t = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (word_at<std::uint64_t>(at + i) != word_at<std::uint64_t>(t + i)) return false;
    }
    return word_at<std::uint64_t>(at + n - 8) == word_at<std::uint64_t>(t + n - 8);
  }
  if (n >= 4) {
    return word_at<std::uint32_t>(at) == word_at<std::uint32_t>(t) &&
           word_at<std::uint32_t>(at + n - 4) == word_at<std::uint32_t>(t + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (at[i] != t[i]) return false;
  }
  return true;
}

// From `from` on: the anchor byte found with memchr, then the whole text
// compared. The anchors are met from the left, so the first match is the
// leftmost one.
std::size_t find_by_memchr(const char* bytes, std::size_t from, std::size_t last_start,
                           const LogText& wanted) {
  const std::string_view text = wanted.text;
  const std::size_t anchor = wanted.anchor;
  const char* first = bytes + from + anchor;
  const char* last = bytes + last_start + anchor;
  while (first <= last) {
    const void* hit = std::memchr(first, text[anchor], static_cast<std::size_t>(last - first) + 1);
    if (hit == nullptr) return kTextNotFound;
    const char* start = static_cast<const char*>(hit) - anchor;
    if (stands_at(start, text)) return static_cast<std::size_t>(start - bytes);
    first = static_cast<const char*>(hit) + 1;
  }
  return kTextNotFound;
}

std::size_t find_portably(const char* bytes, std::size_t size, const LogText& text) {
  if (text.text.empty() || text.text.size() > size) return kTextNotFound;
  return find_by_memchr(bytes, 0, size - text.text.size(), text);
}

void find_each_portably(const char* bytes, std::size_t, const LogText* texts,
                        const std::size_t* sizes, std::size_t count, std::size_t* found) {
  for (std::size_t k = 0; k < count; ++k) found[k] = find_portably(bytes, sizes[k], texts[k]);
}

#if defined(__x86_64__)

constexpr std::size_t kVector = 32;
constexpr std::size_t kLongStretch = 8 * kVector;

// 32 places at a time: a bit for each place whose two anchor bytes are the
// text's, then the text compared at each such place from the left. Where the
// next vector would read past `readable`, the rest goes the plain way.
__attribute__((target("avx2"), always_inline)) inline std::size_t find_by_avx2(
    const char* bytes, std::size_t size, std::size_t readable, const LogText& wanted) {
  const std::string_view text = wanted.text;
  if (text.empty() || text.size() > size) return kTextNotFound;
  const std::size_t last_start = size - text.size();
  const std::size_t a = wanted.anchor, b = wanted.second_anchor;
  const std::size_t reach = (a > b ? a : b) + kVector;
  if (readable < reach) return find_by_memchr(bytes, 0, last_start, wanted);
  // The last place from which a vector's loads stay within `readable`.
  const std::size_t last_loaded = readable - reach;
  const std::size_t last_vector = last_start < last_loaded ? last_start : last_loaded;
  const __m256i first = _mm256_set1_epi8(text[a]);
  const __m256i second = _mm256_set1_epi8(text[b]);
  // A bit for each of the 32 places from i whose two anchor bytes are the text's.
  auto candidates = [&](std::size_t i) __attribute__((target("avx2"))) {
    const __m256i at_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + a));
    const __m256i at_b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + b));
    const __m256i both =
        _mm256_and_si256(_mm256_cmpeq_epi8(at_a, first), _mm256_cmpeq_epi8(at_b, second));
    return static_cast<unsigned>(_mm256_movemask_epi8(both));
  };
  std::size_t i = 0;
  // Over a long stretch (a block, not a line), 64 places at a time until one
  // may match.
  if (last_vector >= kLongStretch) {
    while (i + kVector <= last_vector && (candidates(i) | candidates(i + kVector)) == 0) {
      i += 2 * kVector;
    }
  }
  for (; i <= last_vector; i += kVector) {
    unsigned mask = candidates(i);
    if (mask == 0) continue;
    // Places past the last one where the text fits are no match.
    if (last_start - i < kVector - 1) mask &= (2u << (last_start - i)) - 1;
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (stands_at(bytes + at, text)) return at;
      mask &= mask - 1;
    }
  }
  if (i > last_start) return kTextNotFound;
  return find_by_memchr(bytes, i, last_start, wanted);
}

// Every text in turn, all within this one call.
__attribute__((target("avx2"))) void find_each_by_avx2(const char* bytes, std::size_t readable,
                                                       const LogText* texts,
                                                       const std::size_t* sizes, std::size_t count,
                                                       std::size_t* found) {
  for (std::size_t k = 0; k < count; ++k) {
    found[k] = find_by_avx2(bytes, sizes[k], readable, texts[k]);
  }
}

#endif

using Finder = void (*)(const char*, std::size_t, const LogText*, const std::size_t*, std::size_t,
                        std::size_t*);

Finder chosen_finder() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return find_each_by_avx2;
#endif
  return find_each_portably;
}

const Finder kFinder = chosen_finder();

}  // namespace

std::size_t find_text(const char* bytes, std::size_t size, std::size_t readable,
                      const LogText& text) {
  std::size_t found = kTextNotFound;
  kFinder(bytes, readable, &text, &size, 1, &found);
  return found;
}

void find_texts(const char* bytes, std::size_t readable, const LogText* texts,
                const std::size_t* sizes, std::size_t count, std::size_t* found) {
  kFinder(bytes, readable, texts, sizes, count, found);
}

void find_texts_portably(const char* bytes, std::size_t readable, const LogText* texts,
                         const std::size_t* sizes, std::size_t count, std::size_t* found) {
  find_each_portably(bytes, readable, texts, sizes, count, found);
}

}  // namespace tsc::generator
