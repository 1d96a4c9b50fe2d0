#!/usr/bin/env bash
# Times whole processes on page-cached files: `vbascan` against plain read() of the same file in
# 1 MiB blocks with no search (bench/PlainRead.cpp), on random bytes and on bytes built against the
# search, and reports throughput ratios and peak memory.
#
#   bench/throughput.sh [BUILD_DIR]     (default build/release; SIZE_MIB=2048 RUNS=7 CPUS=)
#
# CPUS, if set, is a taskset CPU list both programs are pinned to, e.g. CPUS=0 for one core.
# The 8 inputs of SIZE_MIB each (16 GiB by default) are written to BENCH_DIR (default
# $TMPDIR/vbascan-throughput, /tmp when TMPDIR is unset) and kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

# /usr/bin/time measures the peak memory; without it the table would hold its shell's error.
scripts/install-deps.sh --bench
[[ -x /usr/bin/time ]] || { echo "throughput: /usr/bin/time is missing (package time)" >&2; exit 1; }

build=${1:-build/release}
size_mib=${SIZE_MIB:-2048}
runs=${RUNS:-7}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vbascan-throughput}

if [[ $build == build/release ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbascan plain_read >/dev/null
fi
vbascan=$build/cli/vbascan
plain=$build/bench/plain_read
pin=()
[[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")
mkdir -p "$work"

# The inputs not yet made, and the room they need: said before a byte is written, and refused
# where the file system has not the room.
inputs=(random 56-00 56 marker-prefix near-miss zeros marker-at-1KiB 2000-drawing)
missing=0
for input in "${inputs[@]}"; do
  [[ -s $work/$input ]] || missing=$((missing + 1))
done
if ((missing > 0)); then
  need_mib=$((missing * size_mib))
  free_mib=$(($(df --output=avail -k "$work" | tail -n 1) / 1024))
  echo "throughput: writing $missing input files of $size_mib MiB ($need_mib MiB) to $work;" \
    "they stay there for the next run (SIZE_MIB and BENCH_DIR change size and place)" >&2
  if ((free_mib < need_mib + size_mib)); then
    echo "throughput: $work has $free_mib MiB free, too little; set BENCH_DIR or SIZE_MIB" >&2
    exit 1
  fi
fi

marker='V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T'
# Writes `size_mib` MiB made of the bytes of printf format $2 repeated, into file $1.
repeated() {
  local file=$1 piece=$work/piece
  [[ -s $file ]] && return
  printf "$2" >"$piece"
  while (($(stat -c %s "$piece") < size_mib * 1048576)); do
    cat "$piece" "$piece" >"$piece.2" && mv "$piece.2" "$piece"
  done
  head -c "$((size_mib * 1048576))" "$piece" >"$file" && rm -f "$piece"
}
[[ -s $work/random ]] || head -c "$((size_mib * 1048576))" /dev/urandom >"$work/random"
repeated "$work/56-00" '\x56\0'
repeated "$work/56" '\x56'
repeated "$work/marker-prefix" 'V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0'
repeated "$work/near-miss" 'V\0B\0A\0_\0P\0Q\0O\0J\0E\0C\0T'  # first and last byte always match
repeated "$work/zeros" '\0'
if [[ ! -s $work/marker-at-1KiB ]]; then
  cp "$work/random" "$work/marker-at-1KiB"
  printf "$marker" | dd of="$work/marker-at-1KiB" bs=1 seek=1024 conv=notrunc status=none
fi
# Random bytes after the version of a 2000 drawing: read twice, searched plainly and at every bit.
if [[ ! -s $work/2000-drawing ]]; then
  cp "$work/random" "$work/2000-drawing"
  printf 'AC1015' | dd of="$work/2000-drawing" bs=1 conv=notrunc status=none
fi

# Median wall time of `runs` runs, in milliseconds.
median_ms() {
  local times=()
  for ((run = 0; run < runs; run++)); do
    local start end
    start=$(date +%s%N)
    "${pin[@]}" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
}
# Peak resident memory in KiB; fails, saying what it got instead, where that is not a number.
peak_kib() {
  local peak
  peak=$(/usr/bin/time -f %M "${pin[@]}" "$@" 2>&1 >/dev/null | tail -n 1)
  [[ $peak =~ ^[0-9]+$ ]] || { echo "throughput: no peak memory measured: $peak" >&2; return 1; }
  echo "$peak"
}

printf '%s MiB files, median of %s runs%s\n' "$size_mib" "$runs" "${CPUS:+, pinned to CPUs $CPUS}"
printf '%-16s %12s %12s %22s %14s\n' input "read() ms" "vbascan ms" "throughput vs read()" "peak memory"
for input in "${inputs[@]}"; do
  file=$work/$input
  cat "$file" >/dev/null  # into the page cache
  read_ms=$(median_ms "$plain" "$file")
  scan_ms=$(median_ms "$vbascan" "$file")
  ratio=$(awk -v r="$read_ms" -v s="$scan_ms" 'BEGIN {printf "%.2f", r / s}')
  peak=$(peak_kib "$vbascan" "$file")
  printf '%-16s %12s %12s %22s %11s KiB\n' "$input" "$read_ms" "$scan_ms" "$ratio" "$peak"
done
