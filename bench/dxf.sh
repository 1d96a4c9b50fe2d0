#!/usr/bin/env bash
# Times whole processes on page-cached DXF drawings without a project: `vbascan` on the drawing
# against `vbascan` on the same bytes with the first group changed so that no DXF is recognised
# (the plain scan alone), and plain read() of the file (bench/PlainRead.cpp). With BEFORE set to
# a vbascan built from an earlier commit, also that program against this one on files that are
# no DXF (random bytes and the changed twins): what the DXF reader costs other files.
#
#   bench/dxf.sh [BUILD_DIR]     (default build/release; SIZE_MIB=100 RUNS=11 CPUS= BEFORE=)
#
# CPUS, if set, is a taskset CPU list the programs are pinned to, e.g. CPUS=0 for one core. The
# inputs are written to BENCH_DIR (default $TMPDIR/vbascan-dxf, /tmp when TMPDIR is unset) and
# kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --bench

build=${1:-build/release}
size_mib=${SIZE_MIB:-100}
runs=${RUNS:-11}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vbascan-dxf}

if [[ $build == build/release ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbascan plain_read >/dev/null
fi
vbascan=$build/cli/vbascan
plain=$build/bench/plain_read
pin=()
[[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")
mkdir -p "$work"

# Drawings as a 2000-format DXF holds them: LINE entities, each group a code and a value (ASCII:
# two CR LF lines, the code right-aligned; binary: a 2-byte code, text ended by NUL, coordinates
# as 8-byte doubles), up to SIZE_MIB. The "-plain" twin has its first group's code changed.
python3 - "$work" "$size_mib" <<'PY'
import os, random, struct, sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
random.seed(22)

def ascii_group(code, value):
    return b"%3d\r\n%s\r\n" % (code, value)

def binary_group(code, value):
    if isinstance(value, float):
        return struct.pack("<h", code) + struct.pack("<d", value)
    return struct.pack("<h", code) + value + b"\0"

for kind, group, head in (("ascii", ascii_group, b""),
                          ("binary", binary_group, b"AutoCAD Binary DXF\r\n\x1a\0")):
    path = os.path.join(work, kind + ".dxf")
    if os.path.exists(path) and os.path.getsize(path) >= size:
        continue
    text = kind == "ascii"
    def number(value):
        return b"%.6f" % value if text else value
    parts = [head, group(0, b"SECTION"), group(2, b"HEADER"), group(9, b"$ACADVER"),
             group(1, b"AC1015"), group(0, b"ENDSEC"), group(0, b"SECTION"), group(2, b"ENTITIES")]
    total, handle = sum(map(len, parts)), 0x100
    with open(path, "wb") as out:
        out.write(b"".join(parts))
        while total < size:
            chunk = []
            for _ in range(1000):
                handle += 1
                chunk += [group(0, b"LINE"), group(5, b"%X" % handle), group(330, b"1F"),
                          group(100, b"AcDbEntity"), group(8, b"Layer%d" % (handle % 17)),
                          group(100, b"AcDbLine")]
                chunk += [group(code, number(random.uniform(-1e4, 1e4))) for code in (10, 20, 30, 11, 21, 31)]
            data = b"".join(chunk)
            out.write(data)
            total += len(data)
        out.write(group(0, b"ENDSEC") + group(0, b"EOF"))
    with open(path, "rb") as source, open(os.path.join(work, kind + "-plain.dxf"), "wb") as out:
        first = source.read(1 << 20)
        out.write(first.replace(b"SECTION", b"SECTIOX", 1))
        while block := source.read(1 << 20):
            out.write(block)
PY

# The median wall times in milliseconds of `runs` runs of each command given (each a string of
# words), one run of each in turn, so that a machine whose load changes meanwhile weighs on all
# of them alike.
medians_ms() {
  local -a commands=("$@") times=()
  local run index start end
  for ((run = 0; run < runs; run++)); do
    for index in "${!commands[@]}"; do
      start=$(date +%s%N)
      # shellcheck disable=SC2086 # each command is split into its words
      "${pin[@]}" ${commands[index]} >/dev/null 2>&1 || true
      end=$(date +%s%N)
      times[index]+="$(((end - start) / 1000)) "
    done
  done
  for index in "${!commands[@]}"; do
    printf '%s\n' ${times[index]} | sort -n |
      awk '{a[NR]=$1} END {printf "%.2f ", a[int((NR+1)/2)]/1000}'
  done
}

# Puts files into the page cache afresh, each read the same way: how a file was written shapes
# its pages in the cache, and that alone made a file read 1.5 times as slowly as its twin.
recache() {
  local file
  for file in "$@"; do
    dd if="$file" iflag=nocache count=0 status=none  # drops the file's pages from the cache
    cat "$file" >/dev/null
  done
}

printf '%s MiB files, median of %s runs%s\n' "$size_mib" "$runs" "${CPUS:+, pinned to CPUs $CPUS}"
printf '%-8s %10s %15s %11s %10s\n' kind "read() ms" "plain scan ms" "as DXF ms" "DXF/plain"
for kind in ascii binary; do
  dxf=$work/$kind.dxf
  other=$work/$kind-plain.dxf
  recache "$dxf" "$other"
  [[ $("$vbascan" "$dxf") == *": clean" ]] || { echo "dxf: $dxf is not clean" >&2; exit 1; }
  read -r -a ms <<<"$(medians_ms "$plain $dxf" "$vbascan $other" "$vbascan $dxf")"
  ratio=$(awk -v p="${ms[1]}" -v d="${ms[2]}" 'BEGIN {printf "%.2f", d / p}')
  printf '%-8s %10s %15s %11s %10s\n' "$kind" "${ms[0]}" "${ms[1]}" "${ms[2]}" "$ratio"
done

# Files that are no DXF drawing, scanned by the program before the reader came and after.
[[ -n ${BEFORE:-} ]] || exit 0
[[ -s $work/random ]] || head -c "$((size_mib * 1048576))" /dev/urandom >"$work/random"
printf '\n%-14s %10s %10s %13s\n' "no DXF" "before ms" "after ms" "after/before"
for input in random ascii-plain.dxf binary-plain.dxf; do
  file=$work/$input
  recache "$file"
  read -r -a ms <<<"$(medians_ms "$BEFORE $file" "$vbascan $file")"
  ratio=$(awk -v b="${ms[0]}" -v a="${ms[1]}" 'BEGIN {printf "%.2f", a / b}')
  printf '%-14s %10s %10s %13s\n' "${input%.dxf}" "${ms[0]}" "${ms[1]}" "$ratio"
done
