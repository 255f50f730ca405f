# Every game library is the set of .cpp files of its folder (back-end folders excepted),
# so adding a source file needs no edit of a shared list.
function(ov2_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE_DIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  # The game subsystems call each other; the linker walks their cycle of static libraries
  # a few times so that every program finds what a later library needs of an earlier one.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# The game libraries that exist in this build, for tools that reach everything.
function(ov2_existing_libraries out)
  set(result "")
  foreach(lib ov2_core ov2_platform ov2_platform_null ov2_platform_sdl ov2_sound ov2_graphics ov2_table ov2_enemies ov2_ui ov2_shell ov2_resources)
    if(TARGET ${lib})
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
