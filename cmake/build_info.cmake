# The version and each program's one-line summary, as --version and --help
# print them. The summaries live in man/summaries.txt, the one place the man
# pages' NAME lines and the built-in manual are checked against.
set(summaries_file ${PROJECT_SOURCE_DIR}/man/summaries.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${summaries_file})
file(STRINGS ${summaries_file} summary_lines)
set(TSC_SUMMARY_ENTRIES "")
foreach(line IN LISTS summary_lines)
  # Written into C++ string literals as they stand: no quotes, no backslashes.
  if(NOT line MATCHES "^([a-z0-9-]+) - ([^\"\\\\]+)$")
    message(FATAL_ERROR "${summaries_file}: not \"program - summary\": ${line}")
  endif()
  string(APPEND TSC_SUMMARY_ENTRIES "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in
               ${PROJECT_BINARY_DIR}/generated/shared/build_info.h @ONLY)
