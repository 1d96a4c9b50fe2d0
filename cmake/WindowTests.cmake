# Registers a test program of the window's parts with CTest: on Qt's offscreen platform, so that
# it needs no display, or for the Win32 build under Wine on a private X display.
function(add_window_test target)
  if(WIN32)
    add_test(NAME ${target}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ui/win32/WithDisplay.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    # A Czech system, as the window's users have: its code page picks the fonts' faces.
    set_tests_properties(${target} PROPERTIES TIMEOUT 180 ENVIRONMENT "WINE_LOCALE=cs_CZ.UTF-8")
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 60
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;LC_ALL=C.UTF-8")
  endif()
endfunction()
