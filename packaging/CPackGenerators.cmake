# Read by CPack for each generator: the installer is named apart from the zip, and holds the
# files themselves rather than the zip's top folder.
if(CPACK_GENERATOR MATCHES "^NSIS")
  set(CPACK_PACKAGE_FILE_NAME "vbatest-${CPACK_PACKAGE_VERSION}-win64-setup")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
