# Read by CPack for each generator: the installer is named apart from the zip.
if(CPACK_GENERATOR MATCHES "^NSIS")
  set(CPACK_PACKAGE_FILE_NAME "vbatest-${CPACK_PACKAGE_VERSION}-win64-setup")
endif()
