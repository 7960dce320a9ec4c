#include "show/show_run.h"

int main(int argc, char** argv) {
  return tsc::show::run(argc, argv);
}
