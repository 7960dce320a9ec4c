# Writes the sample log template into a C++ source as one string of bytes,
# so the tool needs no file beside it at run time.
# Call with -DINPUT=<template> -DOUTPUT=<source>.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${content}")
file(WRITE "${OUTPUT}"
  "// Made from the sample log template by embed_template.cmake; do not edit.\n"
  "#include \"sample_log/activity_logs.h\"\n\n"
  "namespace tsc::sample_log {\n\n"
  "std::string_view bundled_sample_template() {\n"
  "  static constexpr char kTemplate[] = \"${escaped}\";\n"
  "  return std::string_view(kTemplate, sizeof kTemplate - 1);\n"
  "}\n\n"
  "}  // namespace tsc::sample_log\n")
