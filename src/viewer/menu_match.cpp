/*
 * Scores every menu entry by how many leading characters it shares with the typed text, ignoring
 * case, and keeps the best.
 */
#include "viewer/menu_match.h"

#include <algorithm>

#include "viewer/screen/upper_text.h"

namespace tsc::viewer {

namespace {

std::size_t common_start(std::string_view name, std::string_view typed) {
  const std::size_t limit = std::min(name.size(), typed.size());
  std::size_t count = 0;
  while (count < limit && upper_char(static_cast<unsigned char>(name[count])) ==
                              upper_char(static_cast<unsigned char>(typed[count]))) {
    ++count;
  }
  return count;
}

}  // namespace

int best_matching_entry(const ManualStore& store, std::string_view typed) {
  int best = 0;
  std::size_t best_count = 0;
  for (int k = 1; k <= store.menu_count(); ++k) {
    const std::size_t count = common_start(store.section_name(k), typed);
    // Only a strictly higher count replaces the best, so the earlier entry wins a tie and a count
    // of 0 leaves the result at 0.
    if (count > best_count) {
      best = k;
      best_count = count;
    }
  }
  return best;
}

}  // namespace tsc::viewer
