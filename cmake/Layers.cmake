# One static library per core folder, linking only the layers below it.
#
# Headers are included as "folder/name.h". The source root itself is never an
# include directory; instead each layer gets two generated include trees:
#   include/<target>/<folder>/<name>.h  a link per public header: PUBLIC, so the
#                                       layer and every layer above it see them;
#   own/<target>/<folder>               a link to the whole folder: PRIVATE, so
#                                       only the layer's own sources see its
#                                       internal headers.
# A header of a layer that a target does not link is therefore not found, and
# an upward include fails to compile.

# True when folder/name.h is internal (see MITES_INTERNAL_HEADERS).
function(mites_header_is_internal header result)
  get_filename_component(name ${header} NAME)
  if(name STREQUAL "internal.h" OR name MATCHES "_internal\\.h$" OR header IN_LIST MITES_INTERNAL_HEADERS)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Makes the links of the folder's public headers in tree/<folder>/ and removes
# links left there by headers that were deleted or became internal.
function(mites_link_public_headers folder tree)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(wanted)
  foreach(header ${headers})
    mites_header_is_internal(${header} internal)
    if(NOT internal)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${tree}/${header} SYMBOLIC COPY_ON_ERROR)
      list(APPEND wanted ${tree}/${header})
    endif()
  endforeach()
  file(GLOB present ${tree}/${folder}/*)
  foreach(entry ${present})
    if(NOT entry IN_LIST wanted)
      file(REMOVE ${entry})
    endif()
  endforeach()
endfunction()

# mites_add_layer(folder [below...]): the library mites_<folder> from
# <folder>/*.cpp, linking the layers named as below (give them by folder).
function(mites_add_layer folder)
  set(target mites_${folder})
  set(public_tree ${CMAKE_BINARY_DIR}/include/${target})
  set(own_tree ${CMAKE_BINARY_DIR}/own/${target})
  file(MAKE_DIRECTORY ${public_tree}/${folder} ${own_tree})
  mites_link_public_headers(${folder} ${public_tree})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${own_tree}/${folder} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${own_tree} PUBLIC ${public_tree})
  foreach(below ${ARGN})
    target_link_libraries(${target} PUBLIC mites_${below})
  endforeach()
endfunction()

# Lets target include the headers of one folder outside the core (cli, app,
# fuzz, tests/support/literal, ...) as "<last folder name>/name.h", again
# without opening the source root.
function(mites_see_folder target scope folder)
  get_filename_component(name ${folder} NAME)
  set(tree ${CMAKE_BINARY_DIR}/own/${target})
  file(MAKE_DIRECTORY ${tree})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${tree}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${tree})
endfunction()
