#!/usr/bin/env bash
# What --state saves: on a page-cached tree of FILES files (default 100,000 of 20 KiB, one in a
# hundred with the marker), the median wall time of a run without a state, of a first run with
# --state (which scans every file and writes the state), and of a second run with the same state,
# in which no file changed (every file is opened and its stamp compared; none is read).
#
#   bench/state.sh [BUILD_DIR]     (default build/release; FILES=100000 SIZE=20480 RUNS=5 JOBS=)
#
# JOBS, if set, is given to every run as -j.
#
# The tree is made in BENCH_DIR (default $TMPDIR/vbascan-state, /tmp when TMPDIR is unset) and
# kept for the next run; it is left alone for 3 s after it is made, as a state keeps only files
# that have not changed for 2 s.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
files=${FILES:-100000}
size=${SIZE:-20480}
runs=${RUNS:-5}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vbascan-state}
tree=$work/tree-${files}x${size}

if [[ $build == build/release ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbascan >/dev/null
fi
vbascan=$(realpath "$build/cli/vbascan")
jobs=()
[[ -n ${JOBS:-} ]] && jobs=(-j "$JOBS")

if [[ ! -f $tree.complete ]]; then
  echo "state: making $files files of $size bytes in $tree" >&2
  rm -rf "$tree"
  python3 - "$tree" "$files" "$size" <<'PYTHON'
import os, sys
tree, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
marker = "VBA_PROJECT".encode("utf-16-le")[:-1]
filler = bytes((index * 7 + 3) % 251 for index in range(size))
for index in range(files):
    folder = os.path.join(tree, f"d{index // 1000:03d}")
    os.makedirs(folder, exist_ok=True)
    data = filler if index % 100 else filler[: size // 2] + marker + filler[size // 2 + len(marker):]
    with open(os.path.join(folder, f"f{index:06d}.dwg"), "wb") as out:
        out.write(data)
PYTHON
  touch "$tree.complete"
  sleep 3
fi

# Median wall time of `runs` runs, in milliseconds; `prepare` runs before each, untimed.
median_ms() {
  local prepare=$1 times=()
  shift
  for ((run = 0; run < runs; run++)); do
    eval "$prepare"
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.0f", a[int((NR+1)/2)]/1000}'
}

state=$work/state
"$vbascan" -l "$tree" >/dev/null 2>&1 || true  # into the page cache
plain=$(median_ms ':' "$vbascan" "${jobs[@]}" -l "$tree")
first=$(median_ms "rm -f '$state'" "$vbascan" "${jobs[@]}" -l --state "$state" "$tree")
"$vbascan" -l --state "$state" "$tree" >/dev/null 2>&1 || true
second=$(median_ms ':' "$vbascan" "${jobs[@]}" -l --state "$state" "$tree")
cached=$({ "$vbascan" --json --no-summary-record --state "$state" "$tree" 2>/dev/null || true; } |
  grep -c '"cached":true')
printf '%s files of %s bytes, page-cached, median of %s runs, %s processors, -j %s\n' "$files" \
  "$size" "$runs" "$(nproc)" "${JOBS:-default}"
printf '%-34s %8s ms\n' "no state" "$plain" "first run, state written" "$first" \
  "second run, nothing changed" "$second"
printf 'state file: %s bytes; files cached in the second run: %s\n' "$(stat -c %s "$state")" "$cached"
