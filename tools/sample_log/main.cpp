#include "sample_log/sample_log_tool.h"

int main(int argc, char** argv) {
  return tsc::sample_log::run(argc, argv);
}
