#!/usr/bin/env bash
# Fails on C++ that clang-format would change, on a .cpp file that does not open with a comment
# saying what it is for, and on any clang-tidy finding in the product's code
# (scan/, text/, vcl/, ui/, cli/, vba/). The Linux files are analysed with the debug build's compile
# database; the Win32 files (vcl/win32/, Win32*.cpp) with the Windows build's, as the MinGW-w64
# compiler sees them. Configures those builds when their database is missing. Tests and benchmarks
# are formatted but not analysed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --style
jobs=${JOBS:-$(nproc)}

echo "check-style: clang-format" >&2
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Every source file opens with a line that says what it is for.
unexplained=$(git ls-files '*.cpp' | while read -r file; do
  head -1 "$file" | grep -q '^// ' || echo "$file"
done)
if [[ -n $unexplained ]]; then
  echo "check-style: these files do not open with a comment saying what they are for:" >&2
  echo "$unexplained" >&2
  exit 1
fi

product=(scan text vcl ui cli vba)
win32_file='(^|/)(win32/|Win32)'
mapfile -t linux_files < <(git ls-files "${product[@]/%//*.cpp}" | grep -Ev "$win32_file")
mapfile -t win32_files < <(git ls-files "${product[@]/%//*.cpp}" | grep -E "$win32_file")

# Runs clang-tidy over the files given after "--", `jobs` at a time, with the compile database of
# build/PRESET and any further arguments for the compiler; fails on any finding.
tidy() {
  local preset=$1
  shift
  local compiler_args=()
  while [[ $1 != -- ]]; do
    compiler_args+=("--extra-arg=$1")
    shift
  done
  shift
  [[ -f build/$preset/compile_commands.json ]] || cmake --preset "$preset" >/dev/null
  echo "check-style: clang-tidy, $# files of the $preset build" >&2
  # clang-tidy counts the warnings it suppressed in the libraries' headers; only findings matter.
  printf '%s\0' "$@" |
    xargs -0 -n 4 -P "$jobs" clang-tidy -p "build/$preset" --quiet --warnings-as-errors='*' \
      "${compiler_args[@]}" 2> >(grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' >&2)
}

tidy debug -- "${linux_files[@]}"

# clang parses the Win32 files for the MinGW-w64 target; it finds that compiler's C headers itself
# but not its C++ library, so the include folders g++ searches are given to it.
mingw=x86_64-w64-mingw32-g++-posix
mingw_args=(--target=x86_64-w64-mingw32 -nostdinc++)
while read -r folder; do
  mingw_args+=("-isystem$folder")
done < <($mingw -xc++ -E -v /dev/null 2>&1 | sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
tidy windows "${mingw_args[@]}" -- "${win32_files[@]}"

echo "check-style: clean" >&2
