#!/usr/bin/env bash
# Makes the README's two pictures of the window, the red verdict and the green one, on a private
# X display: docs/vbatest-macros.png and docs/vbatest-no-macros.png. Builds the optimised program
# first, unless a vbatest is given as the argument.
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
work=$SESSION_DIR/výkresy
mkdir -p "$work"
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

StartApp "$vbatest"
window=$(WaitForWindow "VBA maker v DWG souboru$" --onlyvisible)
Shoot "výkres s makry.dwg" "$docs/vbatest-macros.png"
Shoot "výkres bez maker.dwg" "$docs/vbatest-no-macros.png"
