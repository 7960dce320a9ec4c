# make install (cmake --install): the programs, tsc-sample-log (a made-up
# activity log to try them with), their man pages, and under the
# documentation directory the README, a sample BBSTSC.CFG and the systemd
# units of the post-call bridge. Nothing of the tests, benchmarks or build
# tools. PREFIX / CMAKE_INSTALL_PREFIX and DESTDIR are honoured as usual.
set(CMAKE_INSTALL_DOCDIR share/doc/bbs-callers-list CACHE PATH "Documentation directory")
include(GNUInstallDirs)

set(TSC_PROGRAMS bbstsc2 tsc-cfg tsc-doc tsc-show tsc-sample-log tsc-notify)
# tsc-post joins once its part of the tree is built.
if(TARGET tsc-post)
  list(APPEND TSC_PROGRAMS tsc-post)
endif()
install(TARGETS ${TSC_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every page in man/ by its section, so a page added there is installed with
# no change here. The Debian package wants them compressed (TSC_MAN_GZIP).
option(TSC_MAN_GZIP "Install the man pages gzip-compressed" OFF)
set(tsc_compressed_pages "")
foreach(section 1 5)
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.${section})
  set(installed "")
  foreach(page IN LISTS pages)
    if(NOT TSC_MAN_GZIP)
      list(APPEND installed ${page})
      continue()
    endif()
    get_filename_component(name ${page} NAME)
    set(copy ${PROJECT_BINARY_DIR}/man/${name})
    # -n: no name or time stamp inside, so two builds give the same bytes.
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
      COMMAND gzip -9nf ${copy}
      DEPENDS ${page} VERBATIM)
    list(APPEND installed ${copy}.gz)
    list(APPEND tsc_compressed_pages ${copy}.gz)
  endforeach()
  install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
if(TSC_MAN_GZIP)
  add_custom_target(tsc_man_pages ALL DEPENDS ${tsc_compressed_pages})
endif()

install(FILES README.md examples/BBSTSC.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB tsc_units CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/systemd/*)
if(tsc_units)
  install(FILES ${tsc_units} DESTINATION ${CMAKE_INSTALL_DOCDIR}/systemd)
endif()
