#pragma once
// The build-time command: tsc-store-builder SOURCE OUTPUT.cpp turns a manual
// source into the C++ source that compiles it into the viewer. The source
// format is described in FORMAT.md beside this file.

#include <string>
#include <string_view>

#include "store_builder/store_builder.h"

namespace tsc::store_builder {

// 0 when OUTPUT was written; 1 when the source is refused or a file fails; 2
// for a wrong command line. Messages go to standard error.
int run(int argc, char** argv);

// The generated C++ source: both store images as constexpr byte arrays and
// ManualStore::built_in() over them. source_name is only mentioned in its
// opening comment.
std::string cpp_image(const StoreImages& images, std::string_view source_name);

}  // namespace tsc::store_builder
