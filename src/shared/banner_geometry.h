#pragma once
// The banner the generator and the configuration program both open their
// console screen with: rows of 78 columns between two rules of 79 dark-shade
// characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace tsc {

inline constexpr std::size_t kBannerWidth = 78;
inline constexpr std::size_t kBannerRuleWidth = 79;
inline constexpr char kBannerShade = '\xB2';

// The rule above and below the banner's rows.
inline std::string banner_rule() {
  return std::string(kBannerRuleWidth, kBannerShade);
}

// A banner row: the text, then blanks to the banner's width.
inline std::string banner_row(std::string_view text) {
  std::string row(text);
  if (row.size() < kBannerWidth) row.append(kBannerWidth - row.size(), ' ');
  return row;
}

// A banner row with the text centred (an odd blank goes right).
inline std::string centred_banner_row(std::string_view text) {
  const std::size_t indent = text.size() < kBannerWidth ? (kBannerWidth - text.size()) / 2 : 0;
  return banner_row(std::string(indent, ' ') + std::string(text));
}

}  // namespace tsc
