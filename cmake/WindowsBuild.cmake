# What the Windows cross build needs beyond the toolchain: Debian's header-only libraries seen
# from a root of their own (never the host's /usr/include), and GoogleTest built from its sources.

# CLI11 and nlohmann-json are headers only; their CMake packages are used as they are.
set(header_only_root ${CMAKE_BINARY_DIR}/header-only-libraries)
foreach(entry include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
  if(NOT EXISTS ${header_only_root}/${entry})
    get_filename_component(parent ${header_only_root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK /usr/${entry} ${header_only_root}/${entry} SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${header_only_root})

# The Wine prefix in which the tests run, made before the first test program is listed.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/wine-prefix/.made
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
          ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh --make-prefix
  COMMENT "Making the Wine prefix for the tests (once; about a minute)"
  VERBATIM)
add_custom_target(wine_prefix DEPENDS ${CMAKE_BINARY_DIR}/wine-prefix/.made)

# Programs go to the top of the zip, beside the README.
set(CMAKE_INSTALL_BINDIR .)
