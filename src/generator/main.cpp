/*
 * Passes the command line to run and returns its exit status.
 */
#include "generator/program.h"

int main(int argc, char** argv) {
  return tsc::generator::run(argc, argv);
}
