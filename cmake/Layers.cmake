# cmake/Layers.cmake
# One static library per layer, its public headers and the in-tree names of the layers.
#
# Public headers keep their place in the source tree under one prefix: gfx/D3D8.h is installed
# as <prefix>/include/tessary/gfx/D3D8.h and is mirrored, as a link, into the build tree at the
# same relative place, so that users write #include <tessary/gfx/D3D8.h> against either. The
# public headers include each other by paths relative to themselves, which hold in all three
# trees.
#
# A new public header: add it to the HEADERS of its layer in the top-level CMakeLists.txt and to
# Tessary.h, and write its includes of other public headers relative to it ("../gfx/D3D8.h").
# The package tests compile every installed header on its own, so a header that reaches a file
# that is not installed fails there.
#
# A new layer: tessary_layer(<name> SOURCES GLOB <folder>/*.cpp HEADERS ... LINKS PUBLIC <the
# layers below it>), in the top-level CMakeLists.txt or in the folder's own CMakeLists.txt added
# with add_subdirectory; it is installed and exported as Tessary::<name> unless NO_INSTALL.

include(GNUInstallDirs)

set(TESSARY_BUILD_INCLUDE ${PROJECT_BINARY_DIR}/include)
set_property(GLOBAL PROPERTY TESSARY_INSTALLED_TARGETS "")

# tessary_public_headers(<header>...): paths relative to the source root.
function(tessary_public_headers)
  foreach(header IN LISTS ARGN)
    get_filename_component(folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${TESSARY_BUILD_INCLUDE}/tessary/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${TESSARY_BUILD_INCLUDE}/tessary/${header}
         SYMBOLIC)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessary/${folder})
  endforeach()
endfunction()

# tessary_layer(<name> [SOURCES [GLOB] <file or pattern>...] [HEADERS <header>...]
#               [LINKS <target_link_libraries arguments>...] [NO_INSTALL])
# Makes tessary_<name>, known to users as Tessary::<name>: a static library of the sources, or a
# headers-only library without them. Its own sources see the whole source tree; its users see
# the public headers only.
function(tessary_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_INSTALL" "" "SOURCES;HEADERS;LINKS")
  set(target tessary_${name})
  set(sources ${arg_SOURCES})
  if(sources MATCHES "^GLOB;")
    list(POP_FRONT sources)
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
    file(GLOB sources CONFIGURE_DEPENDS ${sources})
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  add_library(Tessary::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${TESSARY_BUILD_INCLUDE}>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} ${scope} cxx_std_17)
  if(arg_LINKS)
    target_link_libraries(${target} ${arg_LINKS})
  endif()
  tessary_public_headers(${arg_HEADERS})
  if(NOT arg_NO_INSTALL)
    set_property(GLOBAL APPEND PROPERTY TESSARY_INSTALLED_TARGETS ${target})
  endif()
endfunction()

# tessary_internal_name(<name> <layer target>...): the name in-tree programs link.
function(tessary_internal_name name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
endfunction()
