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
# The batch file of docs/ADMIN.md, with the line ends cmd expects.
file(READ ${PROJECT_SOURCE_DIR}/packaging/examples/scan-share.bat batch)
string(REPLACE "\n" "\r\n" batch "${batch}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scan-share.bat "${batch}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/scan-share.bat DESTINATION examples)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/examples/scan-share.bat)

# The project's licence, with the licences of what the programs carry inside them named after it:
# beside the programs as LICENSE.txt, and on the installer's licence page. Windows line ends,
# for Notepad and the page's text box.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(APPEND licence "
vbatest.exe and vbascan.exe carry inside them the runtime libraries of GCC and
MinGW-w64 (licences/gcc-runtime-libraries.txt and
licences/mingw-w64-runtime-and-winpthreads.txt); vbascan.exe also carries CLI11
(BSD-3-clause, licences/CLI11.txt) and JSON for Modern C++ (MIT,
licences/nlohmann-json.txt). Those texts are installed beside the programs.
")
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/licence.txt "${licence}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licence.txt DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vbatest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vbatest-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The zip and the installer hold both programs whole: the install rules' components name the
# Debian packages, which Windows has no use for.
set(CPACK_MONOLITHIC_INSTALL ON)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
include(CPack)

# The programs this build makes, which the zip and the installer carry.
set(programs)
foreach(program vbascan vbatest)
  if(TARGET ${program})
    list(APPEND programs ${program}.exe)
  endif()
endforeach()

# The zip holds programs that run alone: no DLL beside them but the system's own.
add_test(NAME windows_zip
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-zip.sh ${CMAKE_BINARY_DIR}
                 vbatest-${PROJECT_VERSION}-win64 ${programs})
set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)

# The installer, silently installed and uninstalled under Wine, leaving nothing behind.
if(MAKENSIS_PROGRAM)
  add_test(NAME windows_installer
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-installer.sh ${CMAKE_BINARY_DIR}
                   vbatest-${PROJECT_VERSION}-win64-setup ${CMAKE_CROSSCOMPILING_EMULATOR}
                   ${programs})
  # In the window tests' prefix and on their desktop, one at a time (WindowTests.cmake).
  set_tests_properties(windows_installer PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
                       ENVIRONMENT "${WINDOW_TEST_ENVIRONMENT}")
endif()
