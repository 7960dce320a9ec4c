// tsc-doc: the manual viewer.
#include "viewer/viewer_program.h"

int main(int argc, char** argv) {
  return tsc::viewer::run_viewer(argc, argv);
}
