#!/usr/bin/env bash
# Installs what is missing, builds both optimised programs and opens the window. Without a display
# it says so and shows how to test files with the command-line tool just built. Arguments go to
# the window (a starter's requests such as -maximized or -iconic).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
# Everything `cmake --install build/release` and `cpack` put in place (the programs, their
# manual pages, the package's changelog), and none of the tests.
build=(cmake --build --preset release --target installed_parts)
# Ninja's "no work to do" on a run after the first is no news for the user: build only when
# there is something to build.
if ! "${build[@]}" -- -n | grep -qx 'ninja: no work to do.'; then
  "${build[@]}"
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: there is no display to open the window on; to test files without one, use the" \
    "command-line tool just built: build/release/cli/vbascan FILE..." >&2
  exit 1
fi
exec build/release/ui/vbatest "$@"
