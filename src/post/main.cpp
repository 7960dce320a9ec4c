/*
 * Hands the command line to tsc::post::run and returns its status.
 */
#include "post/program.h"

int main(int argc, char** argv) {
  return tsc::post::run(argc, argv);
}
