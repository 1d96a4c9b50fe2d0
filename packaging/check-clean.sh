#!/usr/bin/env bash
# Scans what the build makes with the vbascan it built and fails on any file that holds the
# marker: a program of ours that did would be reported as a file with macros wherever it is
# installed. A file made with the marker is scanned first, so that a scanner that finds nothing
# cannot pass the check.
# Usage: check-clean.sh [--run-with RUNNER] VBASCAN PATH...   (RUNNER: the Windows build's emulator)
set -euo pipefail
runner=()
if [[ ${1:-} == --run-with ]]; then
  runner=("$2")
  shift 2
fi
vbascan=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf 'before V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T after' >"$scratch/marked.bin"
status=0
"${runner[@]}" "$vbascan" -l --no-summary "$scratch/marked.bin" >"$scratch/marked.out" || status=$?
if [[ $status != 1 ]] || ! grep -q 'marked\.bin' "$scratch/marked.out"; then
  echo "the scanner does not find the marker in a file that holds it (status $status):" >&2
  cat "$scratch/marked.out" >&2
  exit 1
fi

# Status 0: every file scanned, none with the marker. Found files are listed, one a line.
status=0
"${runner[@]}" "$vbascan" -l --no-summary "$@" >"$scratch/found.out" || status=$?
if [[ $status != 0 ]]; then
  echo "status $status; files that hold the marker:" >&2
  cat "$scratch/found.out" >&2
  exit 1
fi
echo "clean: $*"
