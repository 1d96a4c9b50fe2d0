#!/usr/bin/env bash
# vbascan.exe writing to a console: under Wine, a program whose output is a terminal gets a
# console, which shows what the program writes to it as UTF-16. Czech names must arrive whole,
# the progress line is drawn on a console only, and it leaves nothing on the console's screen;
# through a pipe to more after chcp 65001 the names arrive whole too.
# Arguments: the wine-run emulator, vbascan.exe, the Wine prefix of the build, console_screen.exe.
set -euo pipefail
emulator=$1
vbascan=$2
export WINEPREFIX=$3
screen=$4
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf 'AC1032 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >'výkres s makry.dwg'
printf 'no macros' >'čistý výkres.dwg'
status=0

# What the console showed in the typescript `log`, without the console's own control sequences
# and carriage returns.
shown() { sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$1"; }

# Waits until `file` holds the fixed text `text`; a cap, not a timing, ends a wait that would
# never end.
await() {
  local file=$1 text=$2
  for _ in $(seq 1200); do
    if grep -qaF -- "$text" "$file" 2>/dev/null; then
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

# The progress line. Two runs read standard input from pipes: run "redirected" has the console as
# its output and a file as its standard error; run "console" has the console for both, and runs
# under console_screen, which closes its input once the console shows the progress line and then
# writes down what the console's screen holds. The second starts once the first is under way, and
# the first's input closes after the second has ended: by then the first has run longer than the
# second, long enough for its own progress line had it drawn one.
mkfifo redirected.in
exec 3<>redirected.in
redirected=$(printf '%q ' "$emulator" "$vbascan" --json --no-summary -j 1 'čistý výkres.dwg' -)
timeout 120 script -qfc "$redirected <redirected.in 2>redirected.err" redirected.log \
  >/dev/null 3>&- &
first=$!
await redirected.log '"verdict":"clean"' || status=1
# The program as Windows names it; the emulator starts Wine with none of our pipes.
program=$("$emulator" winepath -w "$vbascan" 2>/dev/null)
console=$(printf '%q ' "$emulator" "$screen" screen.txt "$program" --no-summary - missing.dwg)
# The run's own status is 2 (a missing file); 69 says that no progress line showed.
console_status=0
timeout 120 script -qec "$console" console.log >/dev/null 3>&- || console_status=$?
# A console narrower than the progress line: the line is cut to fit one row, since a line that
# wrapped would leave its first rows behind.
narrow=$(printf '%q ' "$emulator" "$screen" narrow.txt "$program" --no-summary -)
narrow_status=0
timeout 120 script -qec "stty cols 30; $narrow" narrow.log >/dev/null 3>&- || narrow_status=$?
exec 3>&-
wait "$first" || true

# On the screen: the result line and the error line, each alone on its row. A progress line
# drawn with escape sequences, which a console shows as text, would leave a row such as
# "□[K-: cleanfiles, 0 with macros, 0 errors, 0 B/s□[K".
if ((console_status != 2)); then
  printf 'the run on the console ended with %s:\n%s\n' "$console_status" "$(shown console.log)" >&2
  status=1
fi
rows=$(sed -e '/^$/d' screen.txt 2>/dev/null || true)
if [[ $rows != $'-: clean\nvbascan: missing.dwg: File not found.' ]]; then
  printf 'the console does not show the results alone on their rows:\n%s\n' "$(cat -v screen.txt)" >&2
  status=1
fi
narrow_rows=$(sed -e '/^$/d' narrow.txt 2>/dev/null || true)
if ((narrow_status != 0)) || [[ $narrow_rows != '-: clean' ]]; then
  printf 'a console of 30 columns (status %s) shows:\n%s\n' "$narrow_status" \
    "$(cat -v narrow.txt)" >&2
  status=1
fi
if [[ -s redirected.err ]]; then
  printf 'progress or errors in a standard error that is no console:\n%s\n' \
    "$(cat -v redirected.err)" >&2
  status=1
fi
# A pipe gets UTF-8 whatever the console's code page. After chcp 65001, as docs/windows.md tells a
# user whose console is in 852, a program that shows the pipe on the console shows names whole.
mkdir piped
printf 'AC1032 V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >'piped/výkres – přízemí.dwg'
more=$(printf '%q ' "$emulator" cmd /c "chcp 65001 >nul & $program --no-summary piped | more")
timeout 120 script -qc "$more" more.log >/dev/null || true
if ! shown more.log | grep -qxF 'piped\výkres – přízemí.dwg: macros'; then
  printf 'after chcp 65001, more does not show the name whole:\n%s\n' "$(shown more.log)" >&2
  status=1
fi
# The console is 80 columns wide: the records come back in pieces.
records=$(shown redirected.log | tr -d '\n')
if [[ $records != *'"type":"summary","files":2,'*'"exit_status":0}'* ]]; then
  printf 'the redirected run did not end well:\n%s\n' "$(shown redirected.log)" >&2
  status=1
fi
exit $status
