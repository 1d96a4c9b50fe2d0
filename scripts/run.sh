#!/usr/bin/env bash
# Installs what is missing, builds both optimised programs and opens the window. Without a display
# it says so and shows how to test files with the command-line tool just built. Arguments go to
# the window (a starter's requests such as -maximized or -iconic).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vbatest vbascan

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: there is no display to open the window on; to test files without one, use the" \
    "command-line tool just built: build/release/cli/vbascan FILE..." >&2
  exit 1
fi
exec build/release/ui/vbatest "$@"
