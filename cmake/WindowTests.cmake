# Registers a test program of the window's parts with CTest: on Qt's offscreen platform, so that
# it needs no display, or for the Win32 build under Wine on a private X display.

# The window tests under Wine: a Czech system, as the window's users have (its code page picks
# the fonts' faces), in a prefix of their own. The programs of one prefix share one desktop, and
# with it the active window and the keyboard focus, whatever X display each is on: one window test
# runs at a time, and each ends its prefix's Wine server with its display.
set(WINDOW_TEST_ENVIRONMENT
    "WINE_LOCALE=cs_CZ.UTF-8;WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-window")

# With DPI, the Win32 test runs on a screen of that density, in a prefix of its own.
function(add_window_test target)
  cmake_parse_arguments(ARG "" "DPI" "" ${ARGN})
  if(WIN32)
    set(environment ${WINDOW_TEST_ENVIRONMENT})
    if(ARG_DPI)
      set(environment "WINE_LOCALE=cs_CZ.UTF-8;WINE_DPI=${ARG_DPI}"
                      "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-window-${ARG_DPI}dpi")
    endif()
    add_test(NAME ${target}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ui/win32/WithDisplay.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    set_tests_properties(${target} PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine_desktop
                         ENVIRONMENT "${environment}")
  else()
    # A home of the test's own: nothing of the real user's is read or written.
    set(home ${CMAKE_CURRENT_BINARY_DIR}/${target}-home)
    file(MAKE_DIRECTORY ${home})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 60
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;LC_ALL=C.UTF-8;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache")
  endif()
endfunction()
