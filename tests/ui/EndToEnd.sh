#!/usr/bin/env bash
# The real vbatest under Xvfb, driven with xdotool as a user would: type a path (also a Czech
# one), press "test", read the verdict from the window's pixels, meet the error box, pick files
# in the file dialog by typing their names, close. The program runs in a private home, which
# it must leave without settings.
# Usage: EndToEnd.sh PATH-TO-VBATEST
set -euo pipefail
vbatest=$(realpath "$1")
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/XvfbSession.sh"
StartSession

export HOME=$SESSION_DIR/home XDG_CONFIG_HOME=$SESSION_DIR/home/.config
mkdir -p "$XDG_CONFIG_HOME"
# shellcheck source=tests/ui/WindowSteps.sh
source "$(dirname "$0")/WindowSteps.sh"

# The result area of the design.
ExpectVerdict() { ExpectVerdictIn "$1" "289x57+8+40"; }

# True when window $1 asks the window manager for no minimise and no maximise box: its Motif
# hints list the functions and decorations it has, and neither box is among them.
HasNoMinimiseOrMaximiseBox() {
  local hints flags functions decorations
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r flags functions decorations _ <<<"$hints"
  ((flags & 1 && flags & 2)) || return 1
  ((!(functions & 0x1) && !(functions & 0x18))) || return 1  # MINIMIZE 0x8, MAXIMIZE 0x10
  ((!(decorations & 0x1) && !(decorations & 0x60)))          # MINIMIZE 0x20, MAXIMIZE 0x40
}

DialogTitle="^v.*r souboru$"

# The height in rows of the dark text in the rectangle $2 ("WxH+X+Y") of window $1.
InkRows() {
  import -window "$1" -crop "$2" +repage png:- 2>/dev/null |
    convert png:- -colorspace gray -threshold 40% -depth 8 txt:- | awk -F'[,:]' '/#000000/ {
      if (first == "" || $2 < first) first = $2
      if ($2 > last) last = $2
    } END { print (first == "" ? 0 : last - first + 1) }'
}

ClickClient() { ClickAt "$window" "$1" "$2"; }

TestPath() {
  ClickClient "${PathField[@]}"
  xdotool key ctrl+a BackSpace
  TypeText "$1"
  ClickClient "${TestButton[@]}"
}

# The first run has no session's runtime folder, as root on a console or in a container has not.
step="window opens without a verdict"
StartApp env -u XDG_RUNTIME_DIR "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
ExpectVerdict none

StepsTypedPaths

step="missing file: error box titled after the program file"
TestPath "chybí.dwg"
box=$(WaitForWindow "^vbatest$" --onlyvisible) || Fail "no error box"
HasNoMinimiseOrMaximiseBox "$box" || Fail "error box hints: $(xprop -id "$box" _MOTIF_WM_HINTS)"
xdotool key --clearmodifiers Return
WaitForNoWindow "^vbatest$" || Fail "the error box did not close on Enter"

StepGoesOnAfterTheErrorBox

# The dialog opens in the working folder with the focus in its name field. There is no
# "makra.DWG": the name with the default extension in another case is the file meant.
step="file dialog: a name typed and Enter give the existing drawing"
ClickClient "${BrowseButton[@]}"
dialog=$(WaitForWindow "$DialogTitle" --onlyvisible) || Fail "no file dialog"
HasNoMinimiseOrMaximiseBox "$dialog" || Fail "dialog hints: $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
TypeText "makra"
xdotool key Return
WaitForNoWindow "$DialogTitle" || Fail "the dialog stayed open"
ClickClient "${TestButton[@]}"
ExpectVerdict red

step="file dialog: a full path typed and keypad Enter"
ClickClient "${BrowseButton[@]}"
WaitForWindow "$DialogTitle" --onlyvisible >/dev/null || Fail "no file dialog"
xdotool key ctrl+a
TypeText "$work/výkresy ř/čistý výkres"
xdotool key KP_Enter
WaitForNoWindow "$DialogTitle" || Fail "the dialog stayed open"
ClickClient "${TestButton[@]}"
ExpectVerdict green

step="after browsing in another folder a relative path still names its file"
TestPath "makra.dwg"
ExpectVerdict red

StepCloseEndsTheProgram

step="a whole run prints nothing on the terminal"
[[ ! -s $SESSION_DIR/app.log ]] || Fail "printed: $(cat "$SESSION_DIR/app.log")"

# Without a window manager the requests show as the window's hints; a desktop acts on them.
step="started maximised"
StartApp "$vbatest" -maximized
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT || Fail "not maximised"
ClickClient "${CloseButton[@]}"
ExpectExitStatus0

step="started minimised"
StartApp "$vbatest" -iconic
window=$(WaitForWindow "VBA maker v DWG souboru$") || Fail "no main window"
for _ in $(seq 50); do
  xprop -id "$window" WM_HINTS | grep -q "Iconic State" && break
  sleep 0.1
done
xprop -id "$window" WM_HINTS | grep -q "Iconic State" || Fail "not minimised"

step="placed by the starter through Qt's -geometry"
StopApp
StartApp "$vbatest" -geometry 450x150+30+40
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
geometry=$(xdotool getwindowgeometry "$window" | tr -s ' \n' ' ')
[[ $geometry == *"Position: 30,40"*"Geometry: 450x150"* ]] || Fail "placed at $geometry"

# On a screen scaled by 1.5 every position and text is 1.5 times the design's. The caption
# "jméno souboru:" (character height 11; "é" and "j" span it: 11 rows at 96 DPI) must be drawn
# that much higher (about 16 rows), not in a bitmap face that stays 11 rows high.
step="on a screen scaled by 1.5 the texts scale with the window"
StopApp
StartApp env QT_SCALE_FACTOR=1.5 "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible) || Fail "no main window"
sleep 0.5
rows=$(InkRows "$window" "108x19+12+24")
((rows >= 14 && rows <= 20)) || Fail "the caption is $rows pixels high at scale 1.5"
StopApp

step="no settings written"
StopApp
written=$(find "$HOME" -name '*.conf')
[[ -z $written ]] || Fail "settings written: $written"

echo "end-to-end: 14 passed, 0 failed"
