# shellcheck shell=bash disable=SC2034
# What the end-to-end tests of the window on Linux and under Wine share: the drawings they test,
# the design's places and colours, the failure report and the wait for a verdict. Sourced after
# XvfbSession.sh, once the session has started; the test sets `vbatest` (the program under test)
# and `window` (the main window's id), and defines the steps' means on its system: ClickClient X Y
# (a click at a client-area position of the main window), TestPath PATH (the path typed into the
# field and test pressed) and ExpectVerdict red|green|none.

work=$SESSION_DIR/work
mkdir -p "$work/výkresy ř"
# The marker after a few bytes; the other file holds none.
printf 'AC1018 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$work/makra.dwg"
printf 'AC1018 no macros here' >"$work/výkresy ř/čistý výkres.dwg"
cd "$work" || exit 1

step="start"
# Reports the step that failed with a picture of the screen and the program's output.
Fail() {
  echo "FAIL at step '$step': $*" >&2
  local shot
  shot="${TMPDIR:-/tmp}/$(basename "${vbatest:?}")-end-to-end-failure.png"
  import -window root "$shot" 2>/dev/null || true
  echo "program: $vbatest, folder: $work, display: $DISPLAY, screen: $shot" >&2
  echo "program output:" >&2
  cat "$SESSION_DIR/app.log" >&2
  exit 1
}

# Client-area positions of the design, used by the tests that source this.
PathField=(192 22)
BrowseButton=(357 22)
TestButton=(357 52)
CloseButton=(357 84)
Red="#FF0000"
Green="#008000"

# Waits up to 5 s until the rectangle $2 ("WxH+X+Y") of the main window shows verdict $1 (red,
# green or none).
ExpectVerdictIn() {
  local expected=$1 area=$2 red green
  for _ in $(seq 50); do
    red=$(CountPixels "${window:?}" "$Red" "$area")
    green=$(CountPixels "$window" "$Green" "$area")
    case $expected in
      red) ((red > 20 && green == 0)) && return 0 ;;
      green) ((green > 20 && red == 0)) && return 0 ;;
      none) ((red == 0 && green == 0)) && return 0 ;;
    esac
    sleep 0.1
  done
  Fail "expected verdict $expected, found $red red and $green green pixels"
}

# Waits for the program to end and fails unless it ended with status 0.
ExpectExitStatus0() {
  WaitForExit || Fail "still running"
  [[ $APP_STATUS == 0 ]] || Fail "exit status $APP_STATUS"
}

# The steps both tests take alike.
StepsTypedPaths() {
  step="relative path of a file with macros"
  TestPath "makra.dwg"
  ExpectVerdict red

  step="Czech path of a file without macros"
  TestPath "$work/výkresy ř/čistý výkres.dwg"
  ExpectVerdict green
}

StepGoesOnAfterTheErrorBox() {
  step="the window goes on after the error box"
  TestPath "makra.dwg"
  ExpectVerdict red
}

StepCloseEndsTheProgram() {
  step="zavřít ends the program with status 0"
  ClickClient "${CloseButton[@]}"
  ExpectExitStatus0
}
