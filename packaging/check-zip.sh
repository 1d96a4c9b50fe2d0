#!/usr/bin/env bash
# Makes the Windows zip from a configured build folder into a scratch folder and checks that it
# holds the programs the build makes, the README and the licence texts, and that the programs
# need no DLL but the system's own, and that none of its files holds the marker.
# Usage: check-zip.sh BUILD-FOLDER ZIP-NAME PROGRAM.exe...
set -euo pipefail
build=$1
name=$2
programs=("${@:3}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
zip=$scratch/$name.zip
[[ -f $zip ]] || { echo "no zip made: $zip" >&2; exit 1; }
(cd "$scratch" && cmake -E tar xf "$zip")
status=0
for wanted in "${programs[@]}" README.md LICENSE.txt examples/scan-share.bat licences/CLI11.txt licences/nlohmann-json.txt \
  licences/mingw-w64-runtime-and-winpthreads.txt licences/gcc-runtime-libraries.txt; do
  if [[ ! -s $scratch/$name/$wanted ]]; then
    echo "missing from the zip: $wanted" >&2
    status=1
  fi
done
# Only DLLs that every Windows has; a C or C++ runtime DLL would have to ship beside it.
system_dlls='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|comdlg32|comctl32|msvcrt|ucrtbase|api-ms-win-crt-.*|ntdll|ws2_32|shlwapi|uxtheme)\.dll$'
for program in "${programs[@]}"; do
  while read -r dll; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "$program needs a DLL that Windows does not have: $dll" >&2
      status=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$scratch/$name/$program" | sed -n 's/^\s*DLL Name: //p')
done
# No file of the zip holds the marker, scanned by the zip's own vbascan.exe under Wine.
if [[ " ${programs[*]} " == *" vbascan.exe "* ]]; then
  here=$(dirname "$0")
  "$here/check-clean.sh" --run-with "$here/../cmake/wine-run.sh" "$scratch/$name/vbascan.exe" \
    "$scratch/$name" >/dev/null || status=1
fi
exit $status
