# The real vbatest.exe under Wine on a private X display, driven with xdotool as a user would.
find_program(XVFB_PROGRAM Xvfb)
find_program(XDOTOOL_PROGRAM xdotool)
if(XVFB_PROGRAM AND XDOTOOL_PROGRAM)
  add_test(NAME ui_vbatest_exe_end_to_end
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/EndToEnd.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:vbatest>)
  # In the window tests' own prefix, and alone: xdotool types a Czech letter by binding it to a
  # spare key for a moment, and a window slowed down by other tests reads the keymap after it is
  # bound back and loses the letter.
  set_tests_properties(ui_vbatest_exe_end_to_end PROPERTIES TIMEOUT 300
    ENVIRONMENT "${WINDOW_TEST_ENVIRONMENT}" RESOURCE_LOCK wine_desktop RUN_SERIAL TRUE)
else()
  message(WARNING "Xvfb or xdotool missing: the end-to-end test of vbatest.exe is not registered")
endif()
