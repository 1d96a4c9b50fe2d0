# The Windows zip, build/windows/vbatest-VERSION-win64.zip: vbascan.exe, the README and the licence
# texts of what the program carries inside it (runtimes and libraries linked statically).
# `cpack` in the build folder makes it.
set(licences
    CLI11 /usr/share/doc/libcli11-dev/copyright
    nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright
    mingw-w64-runtime-and-winpthreads /usr/share/doc/mingw-w64-x86-64-dev/copyright
    gcc-runtime-libraries /usr/share/doc/gcc-mingw-w64-base/copyright)
while(licences)
  list(POP_FRONT licences name text)
  install(FILES ${text} DESTINATION licences RENAME ${name}.txt)
endwhile()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vbatest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vbatest-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The zip holds a program that runs alone: no DLL beside it but the system's own.
add_test(NAME windows_zip
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-zip.sh ${CMAKE_BINARY_DIR}
                 vbatest-${PROJECT_VERSION}-win64)
set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)
