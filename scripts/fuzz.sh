#!/usr/bin/env bash
# Runs the engine's fuzz target for the given number of seconds (default 60), starting
# from a small seed corpus made here.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
target=build/fuzz/tests/scan/fuzz_marker_search
corpus=build/fuzz/corpus
mkdir -p "$corpus"
# Seeds: the marker, a broken start before it, and 56 00 repeated.
printf '\x05V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$corpus/marker"
printf '\x07V\0V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$corpus/broken-start"
printf '\x01V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0' >"$corpus/56-00"
"$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 25
