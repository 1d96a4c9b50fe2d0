#!/usr/bin/env bash
# The cost of --hash: on page-cached files, the median wall time of `vbascan --json` with and
# without --hash, beside sha256sum and plain read() of the same file (bench/PlainRead.cpp). With
# --hash a file is read front to back on one thread (a digest takes its bytes in order), and a
# file with macros is read on to its end; the marker near the start shows that worst case.
#
#   bench/hash.sh [BUILD_DIR]     (default build/release; SIZE_MIB=1024 RUNS=5 BENCH_DIR=)
#
# The inputs are written to BENCH_DIR (default $TMPDIR/vbascan-hash, /tmp when TMPDIR is unset)
# and kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-5}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vbascan-hash}

if [[ $build == build/release ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbascan plain_read >/dev/null
fi
vbascan=$build/cli/vbascan
plain=$build/bench/plain_read
mkdir -p "$work"

[[ -s $work/random ]] || head -c "$((size_mib * 1048576))" /dev/urandom >"$work/random"
if [[ ! -s $work/marker-at-1KiB ]]; then
  cp "$work/random" "$work/marker-at-1KiB"
  printf 'V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' |
    dd of="$work/marker-at-1KiB" bs=1 seek=1024 conv=notrunc status=none
fi

# Median wall time of `runs` runs, in milliseconds.
median_ms() {
  local times=()
  for ((run = 0; run < runs; run++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

printf '%s MiB files, page-cached, median of %s runs, %s processors\n' "$size_mib" "$runs" "$(nproc)"
printf '%-16s %10s %12s %14s %14s %12s\n' input "read() ms" "--json ms" "--hash ms" "sha256sum ms" "MiB/s hashed"
for input in random marker-at-1KiB; do
  file=$work/$input
  cat "$file" >/dev/null
  read_ms=$(median_ms "$plain" "$file")
  json_ms=$(median_ms "$vbascan" --json "$file")
  hash_ms=$(median_ms "$vbascan" --json --hash "$file")
  sum_ms=$(median_ms sha256sum "$file")
  rate=$(awk -v s="$size_mib" -v t="$hash_ms" 'BEGIN {printf "%.0f", s / (t / 1000)}')
  printf '%-16s %10s %12s %14s %14s %12s\n' "$input" "$read_ms" "$json_ms" "$hash_ms" "$sum_ms" "$rate"
done
