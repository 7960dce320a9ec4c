/*
 * Passes the command line to run and returns its result as the exit status.
 */
#include "sample_log/program.h"

int main(int argc, char** argv) {
  return tsc::sample_log::run(argc, argv);
}
