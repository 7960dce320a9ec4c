/*
 * Passes the command line to run and returns its result as the exit status.
 */
#include "store_builder/program.h"

int main(int argc, char** argv) {
  return tsc::store_builder::run(argc, argv);
}
