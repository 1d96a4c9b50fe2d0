#!/usr/bin/env bash
# Times vbascan -l against rg -l -a and yara -r on the same generated trees, in the same run:
# (a) 100,000 files of 20 KiB, (b) 20 files of 256 MiB, each with the marker in a few files;
# with the default number of workers and with one worker each. Prints mean times, peak memory
# and the ratios (other tool's time / vbascan's time: above 1 means vbascan is faster).
#
# Usage: bench/batch/run.sh [--quick]    (--quick: 10,000 small and 4 large files)
# Environment: VBASCAN (default build/release/cli/vbascan, built when missing), BENCH_ROOT
# (default /tmp/vbascan-bench; the trees stay there for the next run), RUNS (default 5),
# CPUS (a taskset list such as 0,1: every tool runs on those cores only), CASES (small, large or
# both, the default).
# Needs: scripts/install-deps.sh --bench (ripgrep, yara, hyperfine, time) and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."

small_count=100000 small_size=$((20 * 1024)) large_count=20 large_size=$((256 * 1024 * 1024))
if [[ ${1:-} == --quick ]]; then
  small_count=10000 large_count=4
fi
root=${BENCH_ROOT:-/tmp/vbascan-bench}/${small_count}x${small_size}-${large_count}x${large_size}
runs=${RUNS:-5}
cases=${CASES:-both}
on_cores=()
if [[ -n ${CPUS:-} ]]; then
  on_cores=(taskset -c "$CPUS")
fi
cores=$("${on_cores[@]}" nproc)

vbascan=${VBASCAN:-build/release/cli/vbascan}
if [[ ! -x $vbascan ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vbascan >/dev/null
fi
vbascan=$(realpath "$vbascan")
for tool in rg yara hyperfine /usr/bin/time python3 taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh --bench" >&2; exit 1; }
done

if [[ ! -f $root/.complete ]]; then
  echo "making the trees in $root (about $(((small_count * small_size + large_count * large_size) >> 20)) MiB;" \
    "they stay there for the next run, BENCH_ROOT changes the place) ..." >&2
  rm -rf "$root"
  python3 bench/batch/make-trees.py "$root" "$small_count" "$small_size" "$large_count" "$large_size"
  touch "$root/.complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The marker as a byte pattern for each tool.
printf '%s\n' '(?-u)V\x00B\x00A\x00_\x00P\x00R\x00O\x00J\x00E\x00C\x00T' >"$work/pattern.rg"
cat >"$work/marker.yar" <<'RULE'
rule vba_project_marker {
  strings:
    $marker = { 56 00 42 00 41 00 5F 00 50 00 52 00 4F 00 4A 00 45 00 43 00 54 }
  condition:
    $marker
}
RULE

# The same files found by each tool, or the comparison means nothing.
check_agreement() {
  local tree=$1
  "$vbascan" -l --no-summary "$tree" | sort >"$work/vbascan.found" || [[ $? == 1 ]]
  rg -l -a -f "$work/pattern.rg" "$tree" | sort >"$work/rg.found" || true
  yara -r -p "$cores" "$work/marker.yar" "$tree" | sed 's/^vba_project_marker //' | sort >"$work/yara.found" || true
  if ! cmp -s "$work/vbascan.found" "$work/rg.found" || ! cmp -s "$work/vbascan.found" "$work/yara.found"; then
    echo "the tools disagree on $tree:" >&2
    wc -l "$work"/*.found >&2
    exit 1
  fi
  echo "$(wc -l <"$work/vbascan.found") files with the marker in $tree; all three tools agree" >&2
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

mean_seconds() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$@"; }

report() {
  local label=$1 tree=$2 jobs=$3 rgjobs=$4 yarajobs=$5
  local v="$vbascan -l --no-summary $jobs $tree"
  local r="rg -l -a $rgjobs -f $work/pattern.rg $tree"
  local y="yara -r $yarajobs $work/marker.yar $tree"
  # Output goes to /dev/null; the exit status of a search with matches is not 0.
  "${on_cores[@]}" hyperfine -N --style none --warmup 1 --runs "$runs" -i \
    --export-json "$work/times.json" \
    --command-name vbascan "$v" --command-name rg "$r" --command-name yara "$y" >/dev/null 2>&1
  local tv tr ty
  tv=$(mean_seconds "$work/times.json" 0)
  tr=$(mean_seconds "$work/times.json" 1)
  ty=$(mean_seconds "$work/times.json" 2)
  local mv mr my
  # shellcheck disable=SC2086  # each command line is split into its words on purpose
  mv=$(peak_kib "${on_cores[@]}" $v) mr=$(peak_kib "${on_cores[@]}" $r) my=$(peak_kib "${on_cores[@]}" $y)
  python3 - "$label" "$tv" "$tr" "$ty" "$mv" "$mr" "$my" <<'PY'
import sys
label, tv, tr, ty, mv, mr, my = sys.argv[1], *map(float, sys.argv[2:])
print(f"{label:<34} vbascan {tv:7.3f} s {mv/1024:6.1f} MiB | rg {tr:7.3f} s {mr/1024:6.1f} MiB"
      f" | yara {ty:7.3f} s {my/1024:6.1f} MiB | rg/vbascan {tr/tv:5.2f}  yara/vbascan {ty/tv:5.2f}")
PY
}

trees=()
[[ $cases == large ]] || trees+=("$root/small")
[[ $cases == small ]] || trees+=("$root/large")
for tree in "${trees[@]}"; do
  check_agreement "$tree"
  # Read every file once so that each tool finds them in the page cache.
  find "$tree" -type f -exec cat {} + >/dev/null
done

echo "cores: $cores${CPUS:+ (taskset -c $CPUS)}; runs per figure: $runs; times are means, memory is peak resident"
if [[ $cases != large ]]; then
  report "(a) ${small_count} x 20 KiB, default" "$root/small" "" "" "-p $cores"
  report "(a) ${small_count} x 20 KiB, one worker" "$root/small" "-j 1" "-j 1" "-p 1"
fi
if [[ $cases != small ]]; then
  report "(b) ${large_count} x 256 MiB, default" "$root/large" "" "" "-p $cores"
  report "(b) ${large_count} x 256 MiB, one worker" "$root/large" "-j 1" "-j 1" "-p 1"
fi
