# tests/package/BuildConsumer.cmake
# Configures, builds and tests a project that uses the library the way a user's would, in a
# fresh build folder, then checks that nothing of SDL2 reached its compile or link lines (but
# for the window component, WINDOW=ON, which needs SDL2).
#   cmake -DSOURCE=<project> -DBINARY=<build folder> -DPREFIX=<installed prefix>
#         -DLIBDIR=<lib folder name> -DFLAGS=<compiler flags> [-DPKG_CONFIG=ON]
#         [-DTESSARY_SOURCE=<this source tree>] [-DWINDOW=ON] -P BuildConsumer.cmake
# Without PREFIX the project finds the library by itself (as a subdirectory).

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

file(REMOVE_RECURSE ${BINARY})
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    -DTESSARY_SOURCE=${TESSARY_SOURCE} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(NOT WINDOW)
  # A machine without SDL2, as far as the consumer can tell.
  list(APPEND configure -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON)
endif()
if(PKG_CONFIG)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
      ${configure} -DTESSARY_EXAMPLES_PKG_CONFIG=ON)
elseif(PREFIX)
  run(${configure} -DCMAKE_PREFIX_PATH=${PREFIX})
else()
  run(${configure})
endif()
run(${CMAKE_COMMAND} --build ${BINARY} -j 4)
run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)

if(WINDOW)
  return()
endif()
file(GLOB_RECURSE link_lines ${BINARY}/CMakeFiles/*/link.txt)
foreach(file IN LISTS link_lines ITEMS ${BINARY}/compile_commands.json)
  file(READ ${file} text)
  if(text MATCHES "SDL")
    message(FATAL_ERROR "SDL2 on a line of the consumer: ${file}")
  endif()
endforeach()
