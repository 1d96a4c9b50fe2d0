# shellcheck shell=bash
# A private X display for driving the real vbatest as a user would; sourced by the end-to-end
# test and the screenshot script. Every wait is bounded, and everything started is stopped on exit.

XVFB_PID=""
APP_PID=""
SESSION_DIR=""

# Runs on exit, also after a failure under `set -e`: no step may end it early.
StopSession() {
  if [[ -n $APP_PID ]]; then kill "$APP_PID" 2>/dev/null || true; fi
  if [[ -n $XVFB_PID ]]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  if [[ -n $SESSION_DIR ]]; then rm -rf "$SESSION_DIR"; fi
  APP_PID=""
  XVFB_PID=""
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
StartSession() {
  SESSION_DIR=$(mktemp -d)
  trap StopSession EXIT
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$SESSION_DIR/display" \
    >"$SESSION_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [[ -s $SESSION_DIR/display ]] && break
    sleep 0.1
  done
  if [[ ! -s $SESSION_DIR/display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$SESSION_DIR/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(tr -d '\n' <"$SESSION_DIR/display")"
  export DISPLAY
}

# Starts the program with the given arguments and waits up to 10 s until it has a window; its
# output goes to $SESSION_DIR/app.log. Now and then a client here fails to connect to the fresh
# display; such a start is tried again, at most three times, and said on standard error.
StartApp() {
  local attempt
  for attempt in 1 2 3; do
    "$@" >"$SESSION_DIR/app.log" 2>&1 &
    APP_PID=$!
    for _ in $(seq 100); do
      xdotool search --pid "$APP_PID" >/dev/null 2>&1 && return 0
      kill -0 "$APP_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$APP_PID" 2>/dev/null ||
      ! grep -q "could not connect to display" "$SESSION_DIR/app.log"; then
      return 0  # the steps that follow report what is wrong
    fi
    wait "$APP_PID" 2>/dev/null || true
    echo "start $attempt of $*: the program could not connect to the display; trying again" >&2
  done
}

# Ends the program started last, whatever its state.
StopApp() {
  if [[ -n $APP_PID ]]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
  fi
}

# Prints the id of the first window whose title matches the regular expression $1, waiting up
# to 10 s for it; further arguments are xdotool search options (e.g. --onlyvisible).
WaitForWindow() {
  local found options=("${@:2}")
  for _ in $(seq 100); do
    found=$(xdotool search "${options[@]}" --name "$1" 2>/dev/null | head -n 1)
    if [[ -n $found ]]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  echo "no window titled like '$1' appeared" >&2
  return 1
}

# Waits up to 10 s until no window title matches $1.
WaitForNoWindow() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the window titled like '$1' stayed" >&2
  return 1
}

# Clicks at $2,$3 in the client area of window $1.
ClickAt() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Types $1 into the focused control; slower typing drops no Czech letters.
TypeText() {
  xdotool type --delay 100 -- "$1"
}

# Counts the pixels of colour $2 (as "#RRGGBB") in the rectangle $3 ("WxH+X+Y") of window $1.
CountPixels() {
  import -window "$1" -crop "$3" +repage -depth 8 txt:- 2>/dev/null |
    awk -v color="$2" 'toupper($3) == color { count++ } END { print count + 0 }'
}

# Waits up to 10 s for the program to end and sets APP_STATUS to its exit status. Not to be run in
# a subshell: one started before the program ended cannot learn its status.
WaitForExit() {
  for _ in $(seq 100); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      local status=0
      wait "$APP_PID" || status=$?
      # shellcheck disable=SC2034  # read by the scripts that source this
      APP_STATUS=$status
      APP_PID=""
      return 0
    fi
    sleep 0.1
  done
  echo "the program did not end" >&2
  return 1
}
