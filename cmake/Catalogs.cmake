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

# The files the desktop reads (the desktop entry, the file managers' actions,
# the file types) carry their translations in themselves: msgfmt writes the
# catalogs' Name[LANG]=, Comment[LANG]= and <comment xml:lang="LANG"> into
# copies of dist/'s files under <build>/dist, which are the ones installed.
# msgfmt takes the languages from a LINGUAS file beside the catalogs, so the
# catalogs are copied into <build>/po with one made from their names.
set(MITES_PO_DIR ${CMAKE_BINARY_DIR}/po)
set(MITES_LANGUAGES)
set(MITES_PO_COPIES)
foreach(source ${MITES_CATALOG_SOURCES})
  get_filename_component(language ${source} NAME_WE)
  list(APPEND MITES_LANGUAGES ${language})
  configure_file(${source} ${MITES_PO_DIR}/${language}.po COPYONLY)
  list(APPEND MITES_PO_COPIES ${MITES_PO_DIR}/${language}.po)
endforeach()
list(JOIN MITES_LANGUAGES "\n" MITES_LINGUAS)
file(WRITE ${MITES_PO_DIR}/LINGUAS.new "${MITES_LINGUAS}\n")
configure_file(${MITES_PO_DIR}/LINGUAS.new ${MITES_PO_DIR}/LINGUAS COPYONLY)

set(MITES_TRANSLATED_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
file(GLOB_RECURSE MITES_DESKTOP_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/dist
     ${CMAKE_SOURCE_DIR}/dist/*.desktop ${CMAKE_SOURCE_DIR}/dist/*.nemo_action)
set(MITES_TRANSLATED_DIST_FILES)
foreach(file ${MITES_DESKTOP_SOURCES} mime/jumping-mites.xml)
  set(output ${MITES_TRANSLATED_DIST_DIR}/${file})
  get_filename_component(folder ${output} DIRECTORY)
  if(file MATCHES "\\.xml$")
    set(kind --xml)
  else()
    # Tooltip: the file-manager actions' comment.
    set(kind --desktop --keyword=Name --keyword=GenericName --keyword=Comment --keyword=Keywords --keyword=Tooltip)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${MSGFMT_EXECUTABLE} ${kind} --template=${CMAKE_SOURCE_DIR}/dist/${file} -d ${MITES_PO_DIR} -o ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/${file} ${MITES_PO_COPIES} ${MITES_PO_DIR}/LINGUAS
    COMMENT "Translating dist/${file}"
    VERBATIM)
  list(APPEND MITES_TRANSLATED_DIST_FILES ${output})
endforeach()
add_custom_target(mites_translated_dist ALL DEPENDS ${MITES_TRANSLATED_DIST_FILES})
