#!/usr/bin/env bash
# vbascan.exe writing to a console: under Wine, a program whose output is a terminal gets a
# console, which shows what the program writes to it as UTF-16. Czech names must arrive whole,
# and the progress line is drawn on a console only.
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
status=0

# What the console showed in the typescript `log`, without the console's own control sequences
# and carriage returns.
shown() { sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$1"; }

# Waits until `file` holds `count` (default 1) lines with the fixed text `text`; a cap, not a
# timing, ends a wait that would never end.
await() {
  local file=$1 text=$2 count=${3:-1}
  for _ in $(seq 1200); do
    if (($(grep -aoF -- "$text" "$file" 2>/dev/null | wc -l) >= count)); then
      return 0
    fi
    sleep 0.1
  done
  echo "never seen in $file: $text" >&2
  return 1
}

command=$(printf '%q ' "$emulator" "$vbascan" 'výkres s makry.dwg' 'čistý výkres.dwg')
# script(1) gives the program a terminal; vbascan's own status (1: macros found) is not what is
# tested here.
timeout 120 script -qc "$command" names.log >/dev/null || true
names=$(shown names.log)
for line in 'výkres s makry.dwg: macros' 'čistý výkres.dwg: clean'; do
  if ! grep -qxF "$line" <<<"$names"; then
    echo "not shown on the console: $line" >&2
    status=1
  fi
done
if ((status != 0)); then
  printf 'the console showed:\n%s\n' "$names" >&2
fi

# The progress line. Two runs read standard input from pipes that this script holds open: run
# "redirected" has the console as its output and a file as its standard error; run "console" has
# the console for both. The second starts once the first is under way, and both inputs close once
# the second has drawn its progress line twice: by then the first has run longer than the second,
# long enough for its own progress line had it drawn one.
mkfifo redirected.in console.in
exec 3<>redirected.in 4<>console.in
redirected=$(printf '%q ' "$emulator" "$vbascan" --json --no-summary -j 1 'čistý výkres.dwg' -)
timeout 120 script -qfc "$redirected <redirected.in 2>redirected.err" redirected.log \
  >/dev/null 3>&- 4>&- &
first=$!
await redirected.log '"verdict":"clean"' || status=1
console=$(printf '%q ' "$emulator" "$vbascan" -)
timeout 120 script -qfc "$console <console.in" console.log >/dev/null 3>&- 4>&- &
second=$!
progress='vbascan: 0 files, 0 with macros, 0 errors, 0 B/s'
await console.log "$progress" 2 || status=1
exec 3>&- 4>&-
wait "$first" "$second" || true

# Drawn, drawn again over itself, then erased just before the result; the console hides and shows
# its cursor around each write.
drawn=$(sed -e 's/\x1b\[?25[hl]//g' console.log)
if [[ $drawn != *"$progress"$'\e[K\r'"$progress"$'\e[K\r\e[K-: clean'* ]]; then
  printf 'the progress line was not drawn and erased before the result:\n%s\n' \
    "$(cat -v console.log)" >&2
  status=1
fi
if [[ -s redirected.err ]]; then
  printf 'progress or errors in a standard error that is no console:\n%s\n' \
    "$(cat -v redirected.err)" >&2
  status=1
fi
# The console is 80 columns wide: the records come back in pieces.
records=$(shown redirected.log | tr -d '\n')
if [[ $records != *'"type":"summary","files":2,'*'"exit_status":0}'* ]]; then
  printf 'the redirected run did not end well:\n%s\n' "$(shown redirected.log)" >&2
  status=1
fi
exit $status
