// tsc-doc: the manual viewer.
#include "viewer/pager.h"

int main(int argc, char** argv) {
  return tsc::viewer::run_viewer(argc, argv);
}
