# The Windows installer, build/windows/vbatest-VERSION-win64-setup.exe, made by CPack with NSIS
# beside the zip: the programs in Program Files, a Start-menu entry for the window and an
# uninstaller registered with Windows. `cpack` in the build folder makes both.
find_program(MAKENSIS_PROGRAM makensis)
if(NOT MAKENSIS_PROGRAM)
  message(WARNING "makensis missing: no Windows installer is made")
  return()
endif()

list(APPEND CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_VENDOR vbatest)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test přítomnosti VBA maker v DWG souboru")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vbatest)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY vbatest)
set(CPACK_NSIS_PACKAGE_NAME vbatest)
set(CPACK_NSIS_DISPLAY_NAME vbatest)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/ui/vbatest.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/ui/vbatest.ico)
# The icon of the entry in the list of installed programs.
set(CPACK_NSIS_INSTALLED_ICON_NAME vbatest.exe)
set(CPACK_NSIS_MENU_LINKS vbatest.exe vbatest)
# A 64-bit installer, like the programs it carries. The uninstaller removes the empty vendor key
# that CPack's script leaves behind once it has removed the product's key inside it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX Software\\\\${CPACK_PACKAGE_VENDOR}
FunctionEnd")
# The installer's file name differs from the zip's: set when CPack runs its NSIS generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackGenerators.cmake)
