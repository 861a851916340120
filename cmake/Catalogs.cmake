# The message catalogs of the window and the tool: po/LANG.po compiled by
# msgfmt -c (a catalog error fails the build) into
# <build>/locale/LANG/LC_MESSAGES/jumping-mites.mo, where the programs find
# them when they run from the build folder (common/translate.h), and
# installed into share/locale. scripts/update-po.sh regenerates the template.
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
file(GLOB MITES_CATALOG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(MITES_CATALOG_DIR ${CMAKE_BINARY_DIR}/locale)
set(MITES_CATALOGS)
foreach(source ${MITES_CATALOG_SOURCES})
  get_filename_component(language ${source} NAME_WE)
  set(folder ${MITES_CATALOG_DIR}/${language}/LC_MESSAGES)
  set(catalog ${folder}/jumping-mites.mo)
  add_custom_command(OUTPUT ${catalog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${MSGFMT_EXECUTABLE} -c -o ${catalog} ${source}
    DEPENDS ${source}
    COMMENT "Compiling the ${language} catalog"
    VERBATIM)
  list(APPEND MITES_CATALOGS ${catalog})
  install(FILES ${catalog} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
add_custom_target(mites_catalogs ALL DEPENDS ${MITES_CATALOGS})
