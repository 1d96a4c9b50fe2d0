#!/usr/bin/env bash
# Runs each fuzz target below for the given number of seconds (default 60), each from a small seed
# corpus made here.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz

# The engine's seeds: the marker, a broken start before it, 56 00 repeated, the header of an
# encrypted drawing of the 2004 format, and the formats that hide the marker (Office files, DXF
# and 2007 drawings of the test writers), each behind the byte that chooses the scan's blocks.
corpus=$build/corpus
mkdir -p "$corpus" "$build/corpus-hiding"
printf '\x05V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$corpus/marker"
printf '\x07V\0V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T' >"$corpus/broken-start"
printf '\x01V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0V\0' >"$corpus/56-00"
printf '\x03AC1018%018d\x01\0\0\0%012d' 0 0 >"$corpus/encrypted-drawing"
for seeds in office_fuzz_seeds dxf_fuzz_seeds drawing_2007_fuzz_seeds; do
  "$build/tests/scan/$seeds" "$build/corpus-hiding" >/dev/null
done
for seed in "$build"/corpus-hiding/*; do
  { printf '\x10'; cat "$seed"; } >"$corpus/hiding-${seed##*/}"
done
"$build/tests/scan/fuzz_marker_search" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# The zip reader's seeds: Office zip files of the test writer.
corpus=$build/corpus-zip
mkdir -p "$corpus"
"$build/tests/scan/office_fuzz_seeds" "$corpus"
"$build/tests/scan/fuzz_zip_reader" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# The shifted search's seeds: the marker at bits 1 and 7 of a byte.
corpus=$build/corpus-shifted
mkdir -p "$corpus"
printf '\x20\x2b\x00\x21\x00\x20\x80\x2f\x80\x28\x00\x29\x00\x27\x80\x25\x00\x22\x80\x21\x80\x2a\x00' \
  >"$corpus/shift-1"
printf '\x09\x00\xac\x00\x84\x00\x82\x00\xbe\x00\xa0\x00\xa4\x00\x9e\x00\x94\x00\x8a\x00\x86\x00\xa8' \
  >"$corpus/shift-7"
"$build/tests/scan/fuzz_shifted_search" -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# The project reader's seeds: the test writer's projects and the compression's worked examples.
corpus=$build/corpus-vba
mkdir -p "$corpus"
"$build/tests/vba/vba_fuzz_seeds" "$corpus"
"$build/tests/vba/fuzz_vba_project" -max_total_time="$seconds" -max_len=32768 -timeout=10 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# Locating a project from its marker, on the same seeds.
corpus=$build/corpus-locate
mkdir -p "$corpus"
"$build/tests/vba/vba_fuzz_seeds" "$corpus"
"$build/tests/vba/fuzz_locate_project" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# Reading a drawing's pages, from the test writer's drawings of the 2004 format and their damage.
corpus=$build/corpus-drawing
mkdir -p "$corpus"
"$build/tests/vba/vba_fuzz_seeds" "$corpus" drawings
"$build/tests/vba/fuzz_drawing_2004" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# The 2007 drawing reader, on the test writer's drawings.
corpus=$build/corpus-2007
mkdir -p "$corpus"
"$build/tests/scan/drawing_2007_fuzz_seeds" "$corpus"
"$build/tests/scan/fuzz_drawing_2007" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25

# The DXF reader, on the test writer's drawings.
corpus=$build/corpus-dxf
mkdir -p "$corpus"
"$build/tests/scan/dxf_fuzz_seeds" "$corpus"
"$build/tests/scan/fuzz_dxf_project" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 25
