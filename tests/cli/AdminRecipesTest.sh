#!/usr/bin/env bash
# Runs the recipes of docs/ADMIN.md as an administrator would, with the files shipped in
# packaging/examples/: each file is shown in the guide as it is; the crontab line's command on a
# tree with a file with macros and a skipped entry, `mail` replaced by a recorder; the systemd
# units through `systemd-analyze verify`; the mail gateway's script on a drawing with macros, a
# clean one and a zip whose member has macros; the shards of the guide's GNU parallel line,
# merged, against a single run.
# Usage: AdminRecipesTest.sh VBASCAN
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
examples=$source_root/packaging/examples
guide=$source_root/docs/ADMIN.md
vbascan=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
Fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Each example is in the guide as it is shipped.
for file in "$examples"/*; do
  python3 - "$file" "$guide" <<'PYTHON' || Fail "docs/ADMIN.md does not show $(basename "$file") as it is"
import sys
example, guide = (open(path, encoding="utf-8").read() for path in sys.argv[1:3])
sys.exit(0 if example in guide else 1)
PYTHON
done

# vbascan on the PATH as the package installs it, and a `mail` that writes down each message.
mkdir -p "$scratch/bin" "$scratch/mails"
ln -s "$vbascan" "$scratch/bin/vbascan"
cat >"$scratch/bin/mail" <<'MAIL'
#!/bin/sh
# mail -s SUBJECT RECIPIENT < BODY
count=$(ls "$MAILS" | wc -l)
{ printf 'To: %s\nSubject: %s\n\n' "$3" "$2"; cat; } >"$MAILS/$count"
MAIL
chmod +x "$scratch/bin/mail"
export MAILS=$scratch/mails
share=$scratch/share
mkdir -p "$share/hala"
printf 'AC1032 clean' >"$share/plan.dwg"
printf 'AC1018V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T\0' >"$share/hala/rozvody.dwg"
mkfifo "$share/pipe"

# The crontab line: its command, after the time fields and the user, run by sh as cron does.
line=$(grep -v '^#' "$examples/crontab" | head -n 1)
command=$(awk '{ for (i = 7; i <= NF; i++) printf "%s%s", $i, (i < NF ? " " : "") }' <<<"$line")
command=${command//\/usr\/local\/sbin\/vbascan-nightly/sh $examples/vbascan-nightly}
command=${command//\/srv\/share/$share}
cron_status=0
env -i PATH="$scratch/bin:/usr/bin:/bin" MAILS="$MAILS" sh -c "$command" || cron_status=$?
[[ $cron_status == 3 ]] || Fail "the crontab line's command ended with status $cron_status, not 3"
macros_mail=$(grep -l 'Subject: vbascan: files with macros in' "$MAILS"/* 2>/dev/null || true)
[[ -n $macros_mail ]] && grep -qx "$share/hala/rozvody.dwg" "$macros_mail" &&
  ! grep -q plan.dwg "$macros_mail" && grep -q '^To: root$' "$macros_mail" ||
  Fail "no mail to root listing the file with macros: $(cat "$MAILS"/* 2>/dev/null)"
failed_mail=$(grep -l 'Subject: vbascan: files in .* could not be scanned' "$MAILS"/* 2>/dev/null || true)
[[ -n $failed_mail ]] && grep -q "$share/pipe: skipped (named pipe)" "$failed_mail" ||
  Fail "no mail telling of the entry that was not scanned: $(cat "$MAILS"/* 2>/dev/null)"
# A clean share mails nothing.
rm -f "$MAILS"/* "$share/pipe" "$share/hala/rozvody.dwg"
env -i PATH="$scratch/bin:/usr/bin:/bin" MAILS="$MAILS" sh -c "$command" ||
  Fail "the crontab line's command failed on a clean share"
[[ -z $(ls "$MAILS") ]] || Fail "a clean share was mailed about: $(cat "$MAILS"/*)"

# The systemd units, with the script where the service looks for it.
if command -v systemd-analyze >/dev/null; then
  units=$scratch/units
  mkdir -p "$units"
  install -m 755 "$examples/vbascan-nightly" "$scratch/bin/vbascan-nightly"
  for unit in vbascan-nightly.service vbascan-nightly.timer; do
    sed "s|/usr/local/sbin/vbascan-nightly|$scratch/bin/vbascan-nightly|" "$examples/$unit" \
      >"$units/$unit"
  done
  verify=$(systemd-analyze verify --man=no "$units/vbascan-nightly.timer" \
    "$units/vbascan-nightly.service" 2>&1) || Fail "systemd-analyze verify: $verify"
  [[ -z $verify ]] || Fail "systemd-analyze verify said: $verify"
else
  Fail "systemd-analyze is missing (package systemd)"
fi

# The mail gateway: a drawing with macros is held, a clean one passes, a zip is unpacked.
gateway() {
  local name=$1 input=$2
  gateway_status=0
  gateway_output=$(PATH="$scratch/bin:$PATH" sh "$examples/mail-attachment.sh" "$name" <"$input") ||
    gateway_status=$?
}
printf 'AC1018V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T\0' >"$scratch/macros.dwg"
gateway 'faktura 3.dwg' "$scratch/macros.dwg"
[[ $gateway_status == 1 && $gateway_output == *'"path":"faktura 3.dwg","verdict":"macros"'* ]] ||
  Fail "the gateway on a drawing with macros: status $gateway_status, $gateway_output"
gateway plan.dwg "$share/plan.dwg"
[[ $gateway_status == 0 && $gateway_output == *'"verdict":"clean"'* ]] ||
  Fail "the gateway on a clean drawing: status $gateway_status, $gateway_output"
# Compressed, the member's marker is not in the zip's bytes: only the unpacked member shows it.
python3 - "$scratch/macros.dwg" "$scratch/drawings.zip" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("readme.txt", "plans")
    archive.write(sys.argv[1], "hala/rozvody.dwg")
PYTHON
raw=0
"$vbascan" -q "$scratch/drawings.zip" || raw=$?
[[ $raw == 0 ]] || Fail "the zip's own bytes were expected to hide the marker (status $raw)"
gateway drawings.zip "$scratch/drawings.zip"
[[ $gateway_status == 1 && $gateway_output == *'"path":"drawings.zip/hala/rozvody.dwg","verdict":"macros"'* &&
  $gateway_output == *'"path":"drawings.zip/readme.txt","verdict":"clean"'* ]] ||
  Fail "the gateway on a zip: status $gateway_status, $gateway_output"
printf 'PK\3\4 no zip' >"$scratch/broken.zip"
gateway broken.zip "$scratch/broken.zip"
[[ $gateway_status == 2 ]] || Fail "the gateway on a damaged zip: status $gateway_status"

# The guide's GNU parallel line, on this machine's four jobs, against a single run.
if command -v parallel >/dev/null; then
  tree=$scratch/tree
  for index in $(seq 1 40); do
    mkdir -p "$tree/d$((index % 5))"
    if ((index % 9 == 0)); then
      cp "$scratch/macros.dwg" "$tree/d$((index % 5))/f$index.dwg"
    else
      printf 'AC1032 %s' "$index" >"$tree/d$((index % 5))/f$index.dwg"
    fi
  done
  # The line as the guide shows it, with the local machine for the hosts and this tree.
  shown=$(grep -A2 '^parallel -S host1' "$guide" | tr -d '\\\n' | tr -s ' ')
  [[ -n $shown ]] || Fail "the guide shows no parallel line"
  shown=${shown/-S host1,host2,host3,host4/-S :}
  shown=${shown//\/srv\/drawings/$tree}
  shown=${shown/> merged.jsonl/> $scratch/merged.jsonl}
  PATH="$scratch/bin:$PATH" bash -c "$shown" || true
  "$vbascan" --json --hash --no-summary --no-summary-record "$tree" >"$scratch/single.jsonl" || true
  if [[ ! -s $scratch/single.jsonl ]] ||
    ! cmp -s <(sort "$scratch/merged.jsonl") <(sort "$scratch/single.jsonl"); then
    Fail "the shards merged by parallel differ from a single run: $(diff <(sort "$scratch/merged.jsonl") <(sort "$scratch/single.jsonl"))"
  fi
else
  Fail "GNU parallel is missing (package parallel)"
fi
exit $status
