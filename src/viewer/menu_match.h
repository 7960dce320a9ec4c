#pragma once
// The section the reader means by the letters typed in the section menu.

#include <string_view>

#include "viewer/store/manual_store.h"

namespace tsc::viewer {

// The entry (1..menu_count) whose name starts with the most characters of the
// typed text, a..z matching A..Z; the first of equal ones. 0 when no name
// shares even the first character.
int best_matching_entry(const ManualStore& store, std::string_view typed);

}  // namespace tsc::viewer
