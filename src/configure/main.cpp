/*
 * Hands the command line to run and returns its result.
 */
#include "configure/program.h"

int main(int argc, char** argv) {
  return tsc::configure::run(argc, argv);
}
