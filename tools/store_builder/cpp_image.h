#pragma once
// The generated C++ source that compiles a manual into the viewer: both store
// images as constexpr byte arrays and ManualStore::built_in() over them.

#include <string>
#include <string_view>

#include "store_builder/store_layout.h"

namespace tsc::store_builder {

// source_name is only mentioned in the opening comment.
std::string cpp_image(const StoreImages& images, std::string_view source_name);

}  // namespace tsc::store_builder
