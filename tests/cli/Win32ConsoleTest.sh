#!/usr/bin/env bash
# vbascan.exe writing to a console: under Wine, a program whose output is a terminal gets a
# console, which shows what the program writes to it as UTF-16. Czech names must arrive whole.
# Arguments: the wine-run emulator, vbascan.exe, the Wine prefix of the build.
set -euo pipefail
emulator=$1
vbascan=$2
export WINEPREFIX=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf 'AC1032 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >'výkres s makry.dwg'
printf 'no macros' >'čistý výkres.dwg'
command=$(printf '%q ' "$emulator" "$vbascan" 'výkres s makry.dwg' 'čistý výkres.dwg')
# script(1) gives the program a terminal; the console's own control sequences and line ends are
# taken off before the comparison.
# vbascan's own status (1: macros found) is not what is tested here.
shown=$(timeout 120 script -qc "$command" /dev/null | sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g')
status=0
for line in 'výkres s makry.dwg: macros' 'čistý výkres.dwg: clean'; do
  if ! grep -qxF "$line" <<<"$shown"; then
    echo "not shown on the console: $line" >&2
    status=1
  fi
done
if ((status != 0)); then
  printf 'the console showed:\n%s\n' "$shown" >&2
fi
exit $status
