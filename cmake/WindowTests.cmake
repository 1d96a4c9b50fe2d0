# Registers the test programs of the window's parts with CTest. Each runs on Qt's offscreen
# platform, so that it needs no display, in a home of its own so that nothing of the real user's
# is read or written; or, in the Win32 build, under Wine on a private X display.

# The window tests under Wine: a Czech system, as the window's users have (its code page picks
# the fonts' faces), in a prefix of their own. The programs of one prefix share one desktop, and
# with it the active window and the keyboard focus, whatever X display each is on: one window test
# runs at a time, and each ends its prefix's Wine server with its display.
set(WINDOW_TEST_ENVIRONMENT
    "WINE_LOCALE=cs_CZ.UTF-8;WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-window")

# One run of the program `target` as one test. NAME: the test's name, when it is not the
# target's. ENVIRONMENT: further variables. DPI: under Wine, a screen of that density, in a prefix
# of its own.
function(add_window_test target)
  cmake_parse_arguments(ARG "" "NAME;DPI" "ENVIRONMENT" ${ARGN})
  set(name ${target})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  if(WIN32)
    set(environment ${WINDOW_TEST_ENVIRONMENT})
    if(ARG_DPI)
      set(environment "WINE_LOCALE=cs_CZ.UTF-8;WINE_DPI=${ARG_DPI}"
                      "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-window-${ARG_DPI}dpi")
    endif()
    add_test(NAME ${name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ui/win32/WithDisplay.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine_desktop
                         ENVIRONMENT "${environment};${ARG_ENVIRONMENT}")
  else()
    set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}-home)
    file(MAKE_DIRECTORY ${home})
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;LC_ALL=C.UTF-8;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;${ARG_ENVIRONMENT}")
  endif()
endfunction()

# A Qt Test program of the Qt implementation (its sources and the libraries it links), registered
# as one window test. Only these programs link Qt themselves: the component layer keeps it
# inside.
function(add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_headers Qt6::Test Qt6::Widgets)
  add_window_test(${name})
endfunction()
