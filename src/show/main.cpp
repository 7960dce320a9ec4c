/*
 * Passes the arguments to run and returns its exit status.
 */
#include "show/program.h"

int main(int argc, char** argv) {
  return tsc::show::run(argc, argv);
}
