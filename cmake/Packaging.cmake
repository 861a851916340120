# Install rules and the Debian package: the tool `mites`, the window
# `jumping-mites` with its desktop entry, icons, file types and file-manager
# actions, the manual pages, the bash completion, the copyright file and the
# Debian changelog. `cpack` (see scripts/package.sh) builds the .deb; its
# dependencies come from the libraries the programs link (dpkg-shlibdeps).
#
# The package needs no maintainer scripts: shared-mime-info,
# desktop-file-utils and hicolor-icon-theme declare dpkg triggers on
# /usr/share/mime/packages, /usr/share/applications and
# /usr/share/icons/hicolor, and update their caches when files there change.
include(GNUInstallDirs)

set(MITES_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)

install(TARGETS mites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian installs manual pages and changelogs compressed with gzip -9n (no
# name or time stamp in the header, so that the package builds the same again).
function(mites_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${source}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${source}.gz DESTINATION ${destination} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# The manual pages carry the project's version.
set(MITES_MAN_PAGES mites.1)
if(TARGET jumping-mites)
  list(APPEND MITES_MAN_PAGES jumping-mites.1)
endif()
foreach(page ${MITES_MAN_PAGES})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${MITES_DIST_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  mites_install_gzipped(${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's own revision after the project's version ("1.4.0-1"): the
# packaging is kept apart from the programs, as Debian does for a program it
# did not write, so its changelog is changelog.Debian.
set(MITES_DEBIAN_REVISION 1)
set(MITES_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/jumping-mites)
install(FILES ${MITES_DIST_DIR}/debian/copyright DESTINATION ${MITES_DOC_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
configure_file(${MITES_DIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
mites_install_gzipped(${CMAKE_BINARY_DIR}/debian/changelog.Debian ${MITES_DOC_DIR})

install(FILES ${MITES_DIST_DIR}/completion/mites DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET jumping-mites)
  install(TARGETS jumping-mites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The desktop files as translated by the build (cmake/Catalogs.cmake).
  install(FILES ${MITES_TRANSLATED_DIST_DIR}/jumping-mites.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(MITES_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${MITES_DIST_DIR}/icons/jumping-mites.svg DESTINATION ${MITES_ICON_DIR}/scalable/apps)
  # The PNG sizes are rendered from the SVG once and kept (dist/icons/render.sh).
  install(DIRECTORY ${MITES_DIST_DIR}/icons/hicolor/ DESTINATION ${MITES_ICON_DIR} FILES_MATCHING PATTERN "*.png")
  # The file types, their icons, and the right-click actions of the KDE,
  # Cinnamon and MATE file managers (the GNOME one reads each user's own
  # scripts only: jumping-mites --install-file-manager-scripts; Xfce's reads
  # only each user's own list of custom actions).
  install(FILES ${MITES_TRANSLATED_DIST_DIR}/mime/jumping-mites.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(DIRECTORY ${MITES_DIST_DIR}/icons/mimetypes/ DESTINATION ${MITES_ICON_DIR}/scalable/mimetypes
          FILES_MATCHING PATTERN "*.svg")
  install(DIRECTORY ${MITES_TRANSLATED_DIST_DIR}/servicemenus/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
          FILES_MATCHING PATTERN "*.desktop")
  install(DIRECTORY ${MITES_TRANSLATED_DIST_DIR}/nemo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions
          FILES_MATCHING PATTERN "*.nemo_action")
  install(DIRECTORY ${MITES_TRANSLATED_DIST_DIR}/file-manager-actions/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions FILES_MATCHING PATTERN "*.desktop")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jumping-mites)
set(CPACK_PACKAGE_VENDOR "Jumping Mites")
# The contact is no mailbox yet: the reserved ".invalid" domain says so.
set(CPACK_PACKAGE_CONTACT "Jumping Mites developers <mites@jumping-mites.invalid>")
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
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MITES_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# gdbus (libglib2.0-bin) carries the window's notification at the end of a long batch.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, libglib2.0-bin")
include(CPack)
