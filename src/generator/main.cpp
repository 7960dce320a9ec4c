#include "generator/generator_run.h"

int main(int argc, char** argv) {
  return tsc::generator::run(argc, argv);
}
