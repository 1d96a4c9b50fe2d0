#!/usr/bin/env bash
# Installs from Debian's archive what the project needs to build, test and run. Does nothing when
# everything is there already. With --bench it also installs the tools the benchmarks compare with;
# with --style what the style checks use; with --windows what the Windows programs are built and
# tested with. With --list it installs nothing and prints the packages it would see to, one a
# line (scripts/check-deps.sh reads them).
set -euo pipefail

packages=(
  # build (make: the generator of a plain `cmake -S . -B build`, as the README shows it)
  cmake ninja-build make g++ pkgconf
  # the engine's reader of Office zip files inflates their members
  zlib1g-dev
  # engine tests, benchmarks and the fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev util-linux
  # command-line tool (jq: the README's examples, run as a test, pipe into it)
  libcli11-dev nlohmann-json3-dev help2man jq
  # the administrators' recipes of docs/ADMIN.md, run as tests: the shards over GNU parallel,
  # the systemd units through systemd-analyze verify, zip attachments unpacked with unzip
  parallel systemd unzip
  # window
  # (DejaVu Sans is the desktop's sans-serif of the verdicts: without it, fontconfig's sans-serif
  # is Liberation Mono where fonts-liberation2 is the only font)
  qt6-base-dev qt6-translations-l10n fonts-wine fonts-liberation2 fonts-dejavu-core libqt6svg6
  # window tests and screenshots
  xvfb xauth xdotool x11-apps x11-utils imagemagick
  # packaging, and the checks of the package and of the manual pages
  dpkg-dev file lintian man-db
)
for option in "$@"; do
  case $option in
    # the style checks (scripts/check-style.sh): the files git lists, the Win32 files with the
    # cross compiler's headers, in the Windows build it configures (whose icon step draws the SVG
    # and whose engine links zlib)
    --style)
      packages+=(clang-format clang-tidy git g++-mingw-w64-x86-64-posix librsvg2-bin)
      packages+=(libz-mingw-w64-dev)
      ;;
    # bench/: the tools compared with, /usr/bin/time for the peak memory, git for a build of an
    # earlier revision
    --bench) packages+=(ripgrep yara hyperfine time python3 git) ;;
    # the Windows programs: cross compiler, Wine for their tests, NSIS for the installer
    # (the window's icon is drawn from its SVG; its tests make a Czech locale of their own; the
    # engine links zlib statically)
    --windows)
      packages+=(g++-mingw-w64-x86-64-posix wine wine64 nsis librsvg2-bin locales)
      packages+=(libz-mingw-w64-dev)
      ;;
    --list) list=1 ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done
if ((${list:-0})); then
  printf '%s\n' "${packages[@]}" | sort -u
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: not root and no sudo; please install: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || echo "install-deps: apt-get update failed; trying the old lists" >&2
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  still=()
  for package in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      still+=("$package")
  done
  echo "install-deps: could not install: ${still[*]}" >&2
  exit 1
fi
