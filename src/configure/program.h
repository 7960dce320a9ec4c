#pragma once
// The configuration program TSC-CFG: the dialogue on the console, answers from
// standard input, and a run-time stop reported as such.

namespace tsc::configure {

// Takes no arguments; returns the exit status (255 after a run-time stop).
int run(int argc, char** argv);

}  // namespace tsc::configure
