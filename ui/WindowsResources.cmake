# The Windows program's resources: the icon made from the SVG picture, the manifest and the
# version. The window's tests link the same resources, so that they run with the same common
# controls and density handling as the program.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)

set(ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/vbatest.ico)
set(MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/vbatest.manifest)
add_custom_command(
  OUTPUT ${ICON_FILE}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-icon.sh ${CMAKE_CURRENT_SOURCE_DIR}/vbatest.svg
          ${ICON_FILE}
  DEPENDS vbatest.svg ${PROJECT_SOURCE_DIR}/scripts/make-icon.sh
  COMMENT "Making the icon from vbatest.svg"
  VERBATIM)
configure_file(vbatest.manifest ${MANIFEST_FILE} @ONLY)
configure_file(vbatest.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vbatest.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/vbatest.rc PROPERTIES
  OBJECT_DEPENDS "${ICON_FILE};${MANIFEST_FILE}")

add_library(vbatest_resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/vbatest.rc)
target_link_libraries(vbatest PRIVATE vbatest_resources)
# A window program: no console comes up with it.
set_target_properties(vbatest PROPERTIES WIN32_EXECUTABLE ON)
install(TARGETS vbatest RUNTIME DESTINATION .)
