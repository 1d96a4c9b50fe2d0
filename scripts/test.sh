#!/usr/bin/env bash
# Installs what is missing (every leg's packages, at the start), checks that each leg's install
# step lists what the leg needs (scripts/check-deps.sh), builds every part and runs every test: the
# debug build with all tests, the style checks (scripts/check-style.sh: clang-format and clang-tidy
# over the product's code), the release build with all tests and then the paths the README gives a
# user (run.sh, install, the Debian package: scripts/check-user-paths.sh), every test under
# AddressSanitizer with UBSan, those of the engine, the project reader and vbascan under
# ThreadSanitizer (the runs under a memory or thread limit the sanitizer cannot host left out), the
# fuzz targets for a bounded time, and then the Windows leg: the Windows programs cross-built and
# tested under Wine (scripts/windows.sh). JOBS sets how many run at once (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything every leg needs, installed first: a leg that would miss a package fails here at the
# start, not after the legs before it. Then the check that each leg's own list holds what it
# needs, so that each script also runs alone on a fresh machine.
scripts/install-deps.sh --style --windows
scripts/check-deps.sh
jobs=${JOBS:-$(nproc)}

cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
JOBS=$jobs scripts/check-style.sh
ctest --preset debug -j "$jobs"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
scripts/check-user-paths.sh

for preset in sanitize tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target \
  fuzz_marker_search fuzz_shifted_search \
  fuzz_vba_project fuzz_locate_project vba_fuzz_seeds \
  fuzz_drawing_2004 \
  fuzz_drawing_2007 drawing_2007_fuzz_seeds \
  fuzz_dxf_project dxf_fuzz_seeds \
  fuzz_zip_reader office_fuzz_seeds
scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

JOBS=$jobs scripts/windows.sh
