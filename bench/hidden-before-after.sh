#!/usr/bin/env bash
# Times the plain scan of files that no hidden-project reader decodes (random bytes, drawings of
# the 2004 and 2010 formats, text), with vbascan built from the work tree and from an earlier
# revision, in the same run, paired (bench/batch/paired.py: each round times both, in turns, and
# the ratio is the median of the rounds' ratios). It shows what the readers of formats that hide
# the marker cost the files they do not read.
#
#   bench/hidden-before-after.sh [BEFORE]   (default 743da21, the seam without any reader)
#
# Environment: COUNT (small files, default 20000, of 20 KiB), LARGE_MIB (one large random file,
# default 1024), ROUNDS (default 31), CPUS (a taskset list, e.g. 0,1), BENCH_ROOT (default
# /tmp/vbascan-hidden; inputs and the earlier build stay there for the next run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench

before=${1:-743da21}
count=${COUNT:-20000}
large_mib=${LARGE_MIB:-1024}
rounds=${ROUNDS:-31}
root=${BENCH_ROOT:-/tmp/vbascan-hidden}
mkdir -p "$root"

# The two programs: this tree's release build, and the earlier revision's in a worktree of its own.
cmake --preset release >/dev/null
cmake --build --preset release --target vbascan >/dev/null
after=build/release/cli/vbascan
old=$root/before-$before
if [[ ! -x $old/build/release/cli/vbascan ]]; then
  rm -rf "$old"
  git worktree add --detach "$old" "$before" >/dev/null
  (cd "$old" && cmake --preset release >/dev/null && cmake --build --preset release --target vbascan >/dev/null)
fi
old=$old/build/release/cli/vbascan

# Small files: a quarter each random, 2004-format and 2010-format drawing headers before random
# bytes, and text; none with the marker.
tree=$root/tree-$count-v2
if [[ ! -d $tree ]]; then
  mkdir -p "$tree"
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
tree, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for index in range(count):
    kind = index % 4
    body = bytearray(rng.getrandbits(8) for _ in range(20 * 1024))
    if kind == 1:
        body[:0x80] = b"AC1018" + bytes(0x7A)  # a header not encrypted, no project section
    elif kind == 2:
        body[:0x80] = b"AC1024" + bytes(0x7A)
    elif kind == 3:
        body = bytearray(b"line of text\n" * (20 * 1024 // 13))
    with open(os.path.join(tree, f"{index:06}.dwg"), "wb") as out:
        out.write(body)
PY
fi
large=$root/random-$large_mib
[[ -s $large ]] || head -c "$((large_mib * 1048576))" /dev/urandom >"$large"

for input in "$tree" "$large"; do
  echo "hidden-before-after: vbascan -l $input, $before against this tree" >&2
  bench/batch/paired.py --rounds "$rounds" --warmup 1 --cpus "${CPUS:-}" \
    "before=$old -l $input" "after=$after -l $input"
done
