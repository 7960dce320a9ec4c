# make deb: a Debian package of what `make install` installs, by CPack's DEB
# generator. The library dependencies come from dpkg-shlibdeps, not from a
# hand-written list. Built from its own build directory (see the Makefile)
# with the prefix /usr, a dynamically linked bbstsc2 and compressed man pages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bbs-callers-list)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Callers list maintainers <callers-list@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list of the day's callers for a DOS bulletin board")
# The long description; CPack puts the summary above it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "After every call a DOS bulletin-board system runs its post-call step; the\n"
  "generator bbstsc2 then reads the board's activity log and writes a framed,\n"
  "coloured list of the day's callers in the board's @-code markup, which the\n"
  "board shows to the next caller. tsc-cfg sets it up, tsc-doc is its manual\n"
  "in a full-screen viewer, tsc-show shows a display file as callers see it,\n"
  "as a web page or as ANSI art, and tsc-post carries out the post-call steps\n"
  "on a Linux host, for a board in an emulator or a native one. tsc-notify\n"
  "tells a chat room (a Discord, Slack or Matrix webhook) or a command of each\n"
  "new call, beside the bridge (the systemd units of both are in the\n"
  "documentation directory). tsc-sample-log writes a sample activity log, to\n"
  "try them all without a board.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

# Only the Debian package build carries the copyright file and the changelog
# in the form Debian's policy asks for.
option(TSC_DEBIAN_DOCS "Install the Debian copyright file and changelog" OFF)
if(TSC_DEBIAN_DOCS)
  # A native package (no Debian revision): its changelog is changelog.gz.
  set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9nkf ${changelog}
    DEPENDS ${changelog} VERBATIM)
  add_custom_target(tsc_debian_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
