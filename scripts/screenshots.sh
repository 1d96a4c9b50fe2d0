#!/usr/bin/env bash
# Makes the README's pictures on a private X display, in Czech: the window with the red verdict
# and with the green one (docs/vbatest-macros.png, docs/vbatest-no-macros.png) and the file
# dialog (docs/vbatest-dialog.png). Builds the optimised program first, unless a vbatest is given
# as the argument.
set -euo pipefail
cd "$(dirname "$0")/.."
docs=$PWD/docs

if (($# > 0)); then
  vbatest=$(realpath "$1")
else
  scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbatest
  vbatest=$PWD/build/release/ui/vbatest
fi

# shellcheck source=tests/ui/XvfbSession.sh
source tests/ui/XvfbSession.sh
StartSession
export HOME=$SESSION_DIR/home
work=$SESSION_DIR/výkresy
mkdir -p "$HOME" "$work/starší výkresy"
printf 'AC1018 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$work/výkres s makry.dwg"
printf 'AC1018 no macros here' >"$work/výkres bez maker.dwg"
cd "$work"

# Shows the verdict for file $1 and saves the window as $2.
Shoot() {
  ClickAt "$window" 192 22
  xdotool key ctrl+a BackSpace
  TypeText "$1"
  ClickAt "$window" 357 52
  # Away from the buttons, so that none is drawn as hovered.
  xdotool mousemove 0 0
  sleep 0.5
  import -window "$window" "$2"
  echo "screenshots: wrote $2"
}

# Czech for the program alone: xdotool types in the script's own locale.
StartApp env -u LC_ALL LANG=cs_CZ.UTF-8 "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible)
Shoot "výkres s makry.dwg" "$docs/vbatest-macros.png"
Shoot "výkres bez maker.dwg" "$docs/vbatest-no-macros.png"

ClickAt "$window" 357 22
dialog=$(WaitForWindow "^v.*r souboru$" --onlyvisible)
sleep 0.5
import -window "$dialog" "$docs/vbatest-dialog.png"
echo "screenshots: wrote $docs/vbatest-dialog.png"
