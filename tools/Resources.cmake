# tools/Resources.cmake
# The resource compiler and add_bitmap_resources(target listfile): each file named in the list
# becomes an RT_BITMAP blob in a generated table linked into the target, replacing the empty
# default table of the platform library. List format: see tools/ResourceCompiler.cpp
# ("NAME path" or "#123 path" a line, ';' starts a comment, paths relative to the list).

add_executable(tessary_rescomp ${CMAKE_CURRENT_LIST_DIR}/ResourceCompiler.cpp)

function(add_bitmap_resources target listfile)
  get_filename_component(list_path ${listfile} ABSOLUTE)
  get_filename_component(list_dir ${list_path} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_path})
  # The listed files, so that changing one rebuilds the table.
  set(inputs)
  file(STRINGS ${list_path} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*([^; \t][^ \t]*)[ \t]+(.*[^ \t])[ \t]*$")
      set(path ${CMAKE_MATCH_2})
      if(NOT IS_ABSOLUTE ${path})
        set(path ${list_dir}/${path})
      endif()
      list(APPEND inputs ${path})
    endif()
  endforeach()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND tessary_rescomp ${list_path} ${output}
    DEPENDS tessary_rescomp ${list_path} ${inputs}
    COMMENT "Compiling bitmap resources for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
