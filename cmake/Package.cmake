# cmake/Package.cmake
# Installation: the layer libraries and public headers, the CMake package Tessary (targets
# Tessary::<layer>; the SDL2 window part as the component "window") and the pkg-config files
# tessary.pc and tessary-window.pc, all carrying the project's version.

include(CMakePackageConfigHelpers)

set(TESSARY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessary)
get_property(tessary_installed GLOBAL PROPERTY TESSARY_INSTALLED_TARGETS)
list(REMOVE_ITEM tessary_installed tessary_window)

install(TARGETS ${tessary_installed} EXPORT TessaryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT TessaryTargets NAMESPACE Tessary:: DESTINATION ${TESSARY_CMAKE_DIR})
if(TESSARY_WINDOW)
  install(TARGETS tessary_window EXPORT TessaryWindowTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT TessaryWindowTargets NAMESPACE Tessary:: DESTINATION ${TESSARY_CMAKE_DIR})
endif()

configure_package_config_file(cmake/TessaryConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TessaryConfig.cmake INSTALL_DESTINATION ${TESSARY_CMAKE_DIR})
# 0.x: a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TessaryConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TessaryConfig.cmake
              ${PROJECT_BINARY_DIR}/TessaryConfigVersion.cmake
        DESTINATION ${TESSARY_CMAKE_DIR})

# The .pc files find the prefix from their own place, so cmake --install --prefix works.
set(TESSARY_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH TESSARY_PC_TO_PREFIX /${TESSARY_PC_DIR} /)
configure_file(cmake/tessary.pc.in ${PROJECT_BINARY_DIR}/tessary.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tessary.pc DESTINATION ${TESSARY_PC_DIR})
if(TESSARY_WINDOW)
  configure_file(cmake/tessary-window.pc.in ${PROJECT_BINARY_DIR}/tessary-window.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tessary-window.pc DESTINATION ${TESSARY_PC_DIR})
endif()
