#!/usr/bin/env bash
# Runs the guide's batch file, packaging/examples/scan-share.bat, under Wine's cmd as a Windows
# administrator would: on a share with a file with macros, then on a clean one, each time checking
# the lines it prints, the list of paths it writes and the exit status it leaves in %ERRORLEVEL%.
# Usage: Win32BatchTest.sh WINE-RUNNER VBASCAN.EXE
set -euo pipefail
examples=$(cd "$(dirname "$0")/../../packaging/examples" && pwd)
wine_run=$(realpath "$1")
vbascan=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
Fail() {
  echo "FAIL: $*" >&2
  status=1
}

# cmd finds vbascan.exe beside the batch file, in the folder it runs in.
cp "$examples/scan-share.bat" "$vbascan" "$scratch/"
mkdir -p "$scratch/share/hala"
printf 'AC1032 clean' >"$scratch/share/plan.dwg"
printf 'AC1018V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T\0' >"$scratch/share/hala/rozvody.dwg"
cd "$scratch"

# Runs the batch file as a task does (cmd /c), setting `output` to what it printed and `code` to
# the exit status cmd ends with, which is the %ERRORLEVEL% the batch file leaves.
Batch() {
  code=0
  output=$("$wine_run" cmd /c scan-share.bat "$1" "$2" 2>/dev/null | tr -d '\r') || code=$?
}
Batch share macros.txt
[[ $output == *"Files with macros in share are listed in macros.txt."* && $code == 1 ]] ||
  Fail "on a share with macros the batch file printed (status $code): $output"
[[ $(tr -d '\r' <macros.txt) == 'share\hala\rozvody.dwg' ]] ||
  Fail "the list holds: $(cat macros.txt)"

rm share/hala/rozvody.dwg
Batch share clean.txt
[[ $output == *"No file in share carries macros."* && $code == 0 ]] ||
  Fail "on a clean share the batch file printed (status $code): $output"
[[ ! -s clean.txt ]] || Fail "the list of a clean share holds: $(cat clean.txt)"

Batch missing missing.txt
[[ $output == *"Some files in missing could not be scanned"* && $code == 2 ]] ||
  Fail "on a share that does not exist the batch file printed (status $code): $output"
exit $status
