#!/usr/bin/env bash
# scripts/check-deps.sh run against a copy of scripts/install-deps.sh whose lists lack packages
# that the legs need: it fails and names each program or file, its package and the leg; against
# the real lists it passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
Fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Each row: the package taken out of every list, and what the check must then say.
rows=(
  "librsvg2-bin|ui/WindowsResources.cmake needs /usr/bin/rsvg-convert from librsvg2-bin, which the style leg's list"
  "librsvg2-bin|scripts/make-icon.sh needs /usr/bin/rsvg-convert from librsvg2-bin, which the windows leg's list"
  "git|scripts/check-style.sh needs /usr/bin/git from git, which the style leg's list"
  "time|bench/throughput.sh needs /usr/bin/time from time, which the bench leg's list"
  "fonts-dejavu-core|the base leg needs /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf from fonts-dejavu-core"
  "xdotool|tests/ui/EndToEnd.sh needs /usr/bin/xdotool from xdotool, which the base leg's list"
  "hyperfine|bench/batch/run.sh needs /usr/bin/hyperfine from hyperfine, which the bench leg's list"
)
copy=$scratch/install-deps.sh
cp "$root/scripts/install-deps.sh" "$copy"
for row in "${rows[@]}"; do
  sed -i -E "s/([ (])${row%%|*}([ )])/\\1\\2/g" "$copy"
done
for row in "${rows[@]}"; do
  ! bash "$copy" --list --style --bench --windows | grep -qx "${row%%|*}" ||
    Fail "the copy still lists ${row%%|*}"
done

code=0
output=$("$root/scripts/check-deps.sh" --install-deps "$copy" 2>&1) || code=$?
[[ $code == 1 ]] || Fail "check-deps with packages missing: status $code"
for row in "${rows[@]}"; do
  [[ $output == *"${row#*|}"* ]] || Fail "check-deps did not say: ${row#*|}"$'\n'"it said: $output"
done

code=0
output=$("$root/scripts/check-deps.sh" 2>&1) || code=$?
[[ $code == 0 ]] || Fail "check-deps with the real lists: status $code: $output"
exit $status
