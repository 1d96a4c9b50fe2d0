# One function adds every GoogleTest program: the sources, the libraries it links, and its
# registration with CTest (each TEST becomes its own CTest case).
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  # Debian's GoogleTest libraries are the host's: the cross build makes its own from the sources.
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_target_properties(gtest PROPERTIES COMPILE_OPTIONS "")
else()
  find_package(GTest REQUIRED)
endif()

# On Windows a crash must fail the test: the main there turns it into a failing exit status. Under
# Wine no case may hang either: one that runs this long has failed.
if(WIN32)
  set(test_main win32_test_main)
  set(test_properties TIMEOUT 300)
else()
  set(test_main GTest::gtest_main)
  set(test_properties)
endif()

function(add_project_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_headers GTest::gtest ${test_main})
  set(properties ${test_properties})
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(TARGET wine_prefix)
    add_dependencies(${name} wine_prefix)  # the tests are listed under Wine right after the link
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
