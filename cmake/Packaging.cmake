# Install rules and the Debian package: the tool `mites`, the window
# `jumping-mites` with its desktop entry and icon, the manual pages and the
# bash completion. `cpack` (see scripts/package.sh) builds the .deb; its
# dependencies come from the libraries the programs link (dpkg-shlibdeps).
include(GNUInstallDirs)

set(MITES_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)

install(TARGETS mites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the project's version.
set(MITES_MAN_PAGES mites.1)
if(TARGET jumping-mites)
  list(APPEND MITES_MAN_PAGES jumping-mites.1)
endif()
foreach(page ${MITES_MAN_PAGES})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${MITES_DIST_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${MITES_DIST_DIR}/completion/mites DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET jumping-mites)
  install(TARGETS jumping-mites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MITES_DIST_DIR}/jumping-mites.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(MITES_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${MITES_DIST_DIR}/icons/jumping-mites.svg DESTINATION ${MITES_ICON_DIR}/scalable/apps)
  # The PNG sizes are rendered from the SVG once and kept (dist/icons/render.sh).
  install(DIRECTORY ${MITES_DIST_DIR}/icons/hicolor/ DESTINATION ${MITES_ICON_DIR} FILES_MATCHING PATTERN "*.png")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jumping-mites)
set(CPACK_PACKAGE_VENDOR "Jumping Mites")
set(CPACK_PACKAGE_CONTACT "Jumping Mites developers <mites@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file protection: encipher, decipher, hash and check files")
set(CPACK_PACKAGE_DESCRIPTION
    "Jumping Mites enciphers a file into a copy beside it with a key, deciphers\n"
    "such a copy back, and writes a hash of a file that shows later whether the\n"
    "file has changed. It comes as the command-line tool mites and the window\n"
    "jumping-mites.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
include(CPack)
