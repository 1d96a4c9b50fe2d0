#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and opens its window. Arguments go to the
# program (a starter's requests such as -maximized or -iconic).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: there is no display to open the window on; to test files without one, use the" \
    "command-line tool vbascan (build/release/cli/vbascan FILE...)." >&2
  exit 1
fi

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vbatest
exec build/release/ui/vbatest "$@"
