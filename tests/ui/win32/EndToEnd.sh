#!/usr/bin/env bash
# The real vbatest.exe under Wine on a private X display, driven with xdotool as a user would:
# type a path (also a Czech one), press "test", read the verdict from the window's pixels, meet
# the error box, pick a file in the system's file dialog (the current folder stays), a path in
# quotes, close; then the starter's window states.
# Usage: EndToEnd.sh WINE-RUNNER PATH-TO-VBATEST.EXE
set -euo pipefail
wine_run=$(realpath "$1")
vbatest=$(realpath "$2")
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/../XvfbSession.sh"
StartSession
# Wine's desktop lives in its server: it goes before the display it was started on.
trap '{ wineserver -k && wineserver -w; } 2>/dev/null || true; StopSession' EXIT
# A Czech system, as the users have: its code page picks the fonts' Central European faces.
export WINE_LOCALE=cs_CZ.UTF-8

# shellcheck source=tests/ui/WindowSteps.sh
source "$(dirname "$0")/../WindowSteps.sh"

ClientWidth=401
ClientHeight=121

# Wine draws the frame itself on a display without a window manager: the client area sits inside
# the X window, below the caption. Sets frame_x and frame_y, the client area's offset.
MeasureFrame() {
  local geometry width height
  geometry=$(xdotool getwindowgeometry "$window")
  width=$(sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' <<<"$geometry")
  height=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
  frame_x=$(((width - ClientWidth) / 2))
  frame_y=$((height - ClientHeight - frame_x))
}

# Clicks at client-area position $1,$2 of the main window.
ClickClient() {
  xdotool mousemove --window "$window" $(($1 + frame_x)) $(($2 + frame_y)) click 1
}

# The result area of the design, inside the frame Wine draws.
ExpectVerdict() { ExpectVerdictIn "$1" "289x57+$((8 + frame_x))+$((40 + frame_y))"; }

# Waits up to 5 s until the X input focus is in window $1: keys typed before it are lost.
WaitForFocus() {
  for _ in $(seq 50); do
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    sleep 0.1
  done
  Fail "the window $1 does not get the keyboard"
}

# Empties the path field and types $1 into it, the way a user does with the keys.
TypePath() {
  ClickClient "${PathField[@]}"
  WaitForFocus "$window"
  xdotool key --clearmodifiers End shift+Home BackSpace
  TypeText "$1"
}

TestPath() {
  TypePath "$1"
  ClickClient "${TestButton[@]}"
}

# The error box: a window titled like the program with a size (the zero-sized application window
# that carries the task bar's title has none). Prints its id; fails when there is none now.
BoxId() {
  local id size
  for id in $(xdotool search --onlyvisible --name '^vbatest$' 2>/dev/null); do
    size=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    if ((size > 50)); then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits up to 10 s for the error box to come (`up`) or to go (`gone`); prints its id when up.
WaitForBox() {
  for _ in $(seq 100); do
    if [[ $1 == up ]]; then
      BoxId && return 0
    else
      BoxId >/dev/null || return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits for the error box, gives it the keyboard and closes it with Enter; fails with $1 when
# no box comes.
CloseBoxWithEnter() {
  local box
  box=$(WaitForBox up) || Fail "$1"
  WaitForFocus "$box"
  xdotool key --clearmodifiers Return
  WaitForBox gone || Fail "the error box did not close on Enter"
}

step="window opens at its place without a verdict"
StartApp "$wine_run" "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
MeasureFrame
geometry=$(xdotool getwindowgeometry "$window" | tr -s ' \n' ' ')
[[ $geometry == *"Position: 237,123"*"Geometry: 409x148"* ]] || Fail "placed at $geometry"
ExpectVerdict none
# The task bar's button is the application window's: titled after the program file.
xdotool search --name '^vbatest$' >/dev/null || Fail "no application window titled vbatest"

StepsTypedPaths

step="missing file: error box titled after the program file"
TestPath "chybí.dwg"
# Its text is checked by the behaviour tests; here the box comes up, titled, and Enter closes it.
CloseBoxWithEnter "no error box"

step="the focus is back on test, which the mouse pressed: Space presses it again"
WaitForFocus "$window"
xdotool key --clearmodifiers space
CloseBoxWithEnter "Space did not press test"

StepGoesOnAfterTheErrorBox

# Wine's dialog checks that a typed name exists before it adds the default extension, so the
# name is typed whole here, in another case than the file's.
# Opens the file dialog with procházet, types $1 (nothing when empty) and confirms with Enter.
Browse() {
  ClickClient "${BrowseButton[@]}"
  dialog=$(WaitForWindow "^výběr souboru$" --onlyvisible) || Fail "no file dialog"
  WaitForFocus "$dialog"
  [[ -z $1 ]] || TypeText "$1"
  xdotool key --clearmodifiers Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^výběr souboru$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  Fail "the file dialog stayed open"
}

step="procházet: a name typed in the system's file dialog and confirmed with Enter"
Browse "makra.DWG"
ExpectVerdict none
ClickClient "${TestButton[@]}"
ExpectVerdict red

step="procházet opens on the file chosen last: Enter alone confirms it again"
TestPath "chybí.dwg"
CloseBoxWithEnter "no error box"
Browse ""
ClickClient "${TestButton[@]}"
ExpectVerdict red

# The drawings' folder as Windows names it: Wine's drive Z: is the Unix root.
work_windows="Z:${work//\//\\}"

# The dialog leaves the process's current folder as it was, so that a relative path names the
# same file after browsing as before, whether the dialog was confirmed or cancelled.
# Another folder with a drawing without macros, named in ASCII: typed into the dialog right after
# it has changed folders, nothing waits on the keyboard map.
mkdir -p "$work/jinde"
cp "$work/výkresy ř/čistý výkres.dwg" "$work/jinde/cisty.dwg"

# Opens the file dialog and goes into the folder $1 by typing its name and Enter.
BrowseInto() {
  ClickClient "${BrowseButton[@]}"
  dialog=$(WaitForWindow "^výběr souboru$" --onlyvisible) || Fail "no file dialog"
  WaitForFocus "$dialog"
  xdotool key --clearmodifiers ctrl+a
  TypeText "$1"
  xdotool key --clearmodifiers Return
  sleep 2  # the dialog lists the folder and selects the name field's text
}

step="procházet: a file picked in another folder; a relative path still names its file"
TestPath "makra.dwg"
ExpectVerdict red
BrowseInto "$work_windows\\jinde"
xdotool key --clearmodifiers ctrl+a
TypeText "cisty.dwg"
xdotool key --clearmodifiers Return
WaitForNoWindow "^výběr souboru$" || Fail "the file dialog stayed open"
ClickClient "${TestButton[@]}"
ExpectVerdict green
TestPath "makra.dwg"
ExpectVerdict red

step="procházet: another folder opened in the dialog, then cancelled"
BrowseInto "$work_windows\\jinde"
xdotool key --clearmodifiers Escape
WaitForNoWindow "^výběr souboru$" || Fail "the file dialog stayed open"
TestPath "makra.dwg"
ExpectVerdict red

# Explorer's "Copy as path" puts the path in double quotes, which no Windows name holds.
step="a path pasted in quotes"
TestPath "\"makra.dwg\""
ExpectVerdict red
# Pasted with a blank before and after the quotes, which go with them.
TestPath " \"makra.dwg\" "
ExpectVerdict red
TestPath "\"$work_windows\\výkresy ř\\čistý výkres.dwg\""
ExpectVerdict green

StepCloseEndsTheProgram

# The starter's request comes with the process, as Windows passes nCmdShow: `start /max`, `/min`.
step="started maximised"
StartApp "$wine_run" start /wait /max /unix "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
geometry=$(xdotool getwindowgeometry "$window" | tr -s ' \n' ' ')
[[ $geometry == *"Geometry: 1032x776"* ]] || Fail "not maximised over the 1024x768 screen: $geometry"

step="Alt+F4 ends the program with status 0"
WaitForFocus "$window"
xdotool key --clearmodifiers alt+F4
ExpectExitStatus0

step="started minimised: the window hides with the application, its task bar title stays"
StartApp "$wine_run" start /wait /min /unix "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$") || Fail "no main window"
sleep 1
xwininfo -id "$window" | grep -q "IsUnMapped" || Fail "the window shows"
"$wine_run" taskkill /f /im vbatest.exe >/dev/null 2>&1 || true
WaitForExit || Fail "still running"

echo "end-to-end under Wine: 16 passed, 0 failed"
