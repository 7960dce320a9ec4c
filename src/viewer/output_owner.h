#pragma once
// Whom the files the reader names are opened as: the file saved after T and
// a printer that is a path (TSC_PRINTER). The viewer learns them one at a
// time while it runs, so, started by root, it stays root and opens each one
// as the user the root rule chooses for that file alone (shared/root_run.h):
// a link that the board's user planted under the name, or a directory of
// that user's swapped meanwhile, leads nowhere that user could not write
// anyway, and a file made there is that user's. A refusal is a file that
// cannot be opened, as the viewer says of any ("Cannot create NAME",
// "Printer not ready"); its line, with the fix, waits until the terminal is
// given back.

#include <functional>
#include <string>
#include <vector>

namespace tsc::viewer {

// Runs `work`, which opens, looks up or removes the file at `path`, as that
// file's user; false, `work` not run, after a refusal.
bool as_output_owner(const std::string& path, const std::function<void()>& work);

// The refusals' lines met so far, each once, in the order met.
const std::vector<std::string>& output_refusals();

}  // namespace tsc::viewer
