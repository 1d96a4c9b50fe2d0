#!/usr/bin/env bash
# Makes the README's picture of vbatest.exe under Wine, in Czech, with the red verdict:
# docs/vbatest-exe-wine.png. Cross-builds the program first, unless a vbatest.exe is given as
# the argument. There is no window manager: Wine draws the window's frame itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows

if (($# > 0)); then
  vbatest=$(realpath "$1")
else
  scripts/install-deps.sh --windows
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target vbatest
  vbatest=$build/ui/vbatest.exe
fi

# shellcheck source=tests/ui/XvfbSession.sh
source tests/ui/XvfbSession.sh
StartSession
export WINEPREFIX=$build/wine-prefix-window WINE_LOCALE=cs_CZ.UTF-8
trap '{ wineserver -k && wineserver -w; } 2>/dev/null || true; StopSession' EXIT
work=$SESSION_DIR/výkresy
mkdir -p "$work"
printf 'AC1018 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$work/výkres s makry.dwg"
cd "$work"

StartApp "$root/cmake/wine-run.sh" "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible)
# The client area inside Wine's frame: borders alike on three sides, the caption on top.
read -r width height < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
frame_x=$(((width - 401) / 2))
frame_y=$((height - 121 - frame_x))
xdotool mousemove --window "$window" $((192 + frame_x)) $((22 + frame_y)) click 1
sleep 0.5
TypeText "výkres s makry.dwg"
xdotool mousemove --window "$window" $((357 + frame_x)) $((52 + frame_y)) click 1
# Away from the buttons, so that none is drawn as hovered.
xdotool mousemove 0 0
sleep 1
import -window "$window" "$root/docs/vbatest-exe-wine.png"
echo "windows-screenshot: wrote $root/docs/vbatest-exe-wine.png"
