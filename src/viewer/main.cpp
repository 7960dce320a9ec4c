// tsc-doc: the manual viewer.
#include "viewer/program.h"

int main(int argc, char** argv) {
  return tsc::viewer::run(argc, argv);
}
