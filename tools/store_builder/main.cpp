#include "store_builder/store_builder_tool.h"

int main(int argc, char** argv) {
  return tsc::store_builder::run(argc, argv);
}
