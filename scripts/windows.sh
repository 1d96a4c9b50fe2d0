#!/usr/bin/env bash
# The Windows leg: installs what is missing, cross-builds the Windows programs into build/windows
# and runs their tests under Wine, in a Wine prefix of the build's own; then makes the zip and the
# installer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows
jobs=${JOBS:-$(nproc)}

export WINEPREFIX=$PWD/build/windows/wine-prefix
# The Wine server of the tests lingers a minute for the next program; none comes after this.
trap 'wineserver -k 2>/dev/null || true' EXIT

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
# What a user can take: build/windows/vbatest-VERSION-win64.zip and -win64-setup.exe.
(cd build/windows && cpack >/dev/null)
