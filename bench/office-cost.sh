#!/usr/bin/env bash
# What looking into Office files costs the files that are none: the vbascan of revision BEFORE
# (default: the parent of the commit that added the Office readers) against this tree's, paired
# (bench/batch/paired.py), on page-cached files that are no zip and no compound file: one large
# drawing, and a folder of many small ones. Then what a zip file itself costs now: a .docx-like
# zip without a project, scanned by both.
#
#   bench/office-cost.sh     (BEFORE=REV ROUNDS=15 SIZE_MIB=512 FILES=5000 BENCH_DIR= CPUS= JOBS=4)
#
# The BEFORE tree is exported and built in build/bench-before (release, vbascan only).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --bench
before=${BEFORE:-$(git log --diff-filter=A --format=%H -- scan/office/ZipFormat.cpp | tail -n 1)^}
rounds=${ROUNDS:-15}
jobs=${JOBS:-4}
size_mib=${SIZE_MIB:-512}
files=${FILES:-5000}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vbascan-office-cost}
cpus=()
[[ -n ${CPUS:-} ]] && cpus=(--cpus "$CPUS")

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target vbascan >/dev/null
old=build/bench-before
rm -rf "$old/src"
mkdir -p "$old/src"
git archive "$before" | tar -x -C "$old/src"
cmake -S "$old/src" -B "$old/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$old/release" -j "$jobs" --target vbascan >/dev/null
echo "office-cost: before $(git rev-parse --short "$before"), after the working tree" >&2

mkdir -p "$work/drawings"
# A drawing of the 2018 format: its version, the five zero bytes, then random bytes.
if [[ ! -s $work/large.dwg ]]; then
  { printf 'AC1032\0\0\0\0\0'; head -c "$((size_mib * 1048576 - 11))" /dev/urandom; } >"$work/large.dwg"
fi
if [[ ! -s $work/drawings/$((files - 1)).dwg ]]; then
  for ((index = 0; index < files; index++)); do
    { printf 'AC1027\0\0\0\0\0'; head -c 65525 /dev/urandom; } >"$work/drawings/$index.dwg"
  done
fi
# A zip of deflated XML members, as a .docx without a project is.
if [[ ! -s $work/letter.docx ]]; then
  python3 - "$work/letter.docx" <<'PYTHON'
import random, sys, zipfile
random.seed(7)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for index in range(40):
        words = " ".join(random.choice(["vbascan", "drawing", "layer", "block", "text"])
                         for _ in range(200000))
        archive.writestr(f"word/part{index}.xml", f"<w:t>{words}</w:t>")
PYTHON
fi
cat "$work/large.dwg" "$work"/drawings/*.dwg "$work/letter.docx" >/dev/null

for input in large.dwg drawings letter.docx; do
  echo "== $input"
  bench/batch/paired.py --rounds "$rounds" --warmup 1 "${cpus[@]}" \
    "before=$old/release/cli/vbascan -l $work/$input" \
    "after=build/release/cli/vbascan -l $work/$input"
done
