#pragma once
// The build-time command: tsc-store-builder SOURCE OUTPUT.cpp. The source
// format is described in FORMAT.md beside this file.

namespace tsc::store_builder {

// 0 when OUTPUT was written; 1 when the source is refused or a file fails; 2
// for a wrong command line. Messages go to standard error.
int run(int argc, char** argv);

}  // namespace tsc::store_builder
