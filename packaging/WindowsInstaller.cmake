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
# The uninstaller's Start-menu link in Czech, as the rest of the program is: CPack's script makes
# an English "Uninstall" link after these lines, which the installer's last step takes away.
# NSIS's single quotes: CPack's config would take double quotes apart.
set(uninstall_link "'$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Odinstalovat vbatest.lnk'")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "  CreateShortCut ${uninstall_link} '$INSTDIR\\\\Uninstall.exe'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "  Delete '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Uninstall.lnk'
  Call OfferUserPath")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Odinstalovat vbatest.lnk'")
# The licence page shows the project's licence and names the licences of what the programs
# carry inside them, whose texts the installer puts beside the programs.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/licence.txt)
# A 64-bit installer, like the programs it carries. The uninstaller removes the empty vendor key
# that CPack's script leaves behind once it has removed the product's key inside it.
#
# The installer offers, off by default, to put the programs' folder on the user's PATH, so that
# vbascan.exe runs from any console: a question whose answer is No unless the user says Yes, and
# No in a silent install unless it is given /PATH=yes. The folder is added to the user's own
# Path (HKCU\\Environment) and noted under HKCU\\Software\\vbatest, from which the uninstaller
# takes it away again, leaving the rest of the Path as it found it (UserPath.nsh).
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include ${CMAKE_CURRENT_LIST_DIR}/UserPath.nsh
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX Software\\\\${CPACK_PACKAGE_VENDOR}
FunctionEnd")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "  Call un.TakeUserPath")
# The installer's file name differs from the zip's: set when CPack runs its NSIS generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackGenerators.cmake)
