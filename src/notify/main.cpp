/*
 * Hands the command line to run and exits with its status.
 */
#include "notify/program.h"

int main(int argc, char** argv) {
  return tsc::notify::run(argc, argv);
}
