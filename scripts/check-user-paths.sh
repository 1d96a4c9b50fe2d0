#!/usr/bin/env bash
# Walks, after the release build, the paths the README gives a user, and checks that each does
# what the README says: scripts/run.sh without a display; a plain `cmake -S . -B build` configures
# the optimised build; `cmake --install` into a scratch
# prefix, the installed programs run from there, and their removal by the install manifest; the
# Debian packages made by `cpack`, checked with lintian, and (as root, as CI runs) installed with
# apt (vbascan alone first, as on a server), run, and purged again, leaving nothing behind.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
Fail() {
  echo "FAIL: $*" >&2
  status=1
}
# Runs a command; sets `output` to what it printed (both streams) and `code` to its status.
Capture() {
  code=0
  output=$("$@" 2>&1) || code=$?
}

printf 'AC1032' >"$scratch/clean.dwg"
printf 'AC1032V\0B\0A\0_\0P\0R\0O\0J\0E\0C\0T\0' >"$scratch/macros.dwg"

# The installed programs answer as the README says: vbascan on a file, its version and manual
# page; the window starts on a display of its own (CI has none), runs until it is stopped, and
# prints nothing, also where no session named a runtime folder.
CheckPrograms() {
  CheckScanner "$@"
  CheckWindow "$1" "$3"
}
CheckScanner() {
  local bin=$1 man=$2 where=$3
  Capture "$bin/vbascan" "$scratch/macros.dwg"
  [[ $code == 1 && $output == "$scratch/macros.dwg: macros" ]] ||
    Fail "$where: vbascan on a file with macros: status $code, printed: $output"
  Capture "$bin/vbascan" --version
  [[ $code == 0 && $output == *1.0.0* ]] || Fail "$where: vbascan --version: $output"
  Capture env MANWIDTH=80 man --warnings -E UTF-8 -l "$man/vbascan.1.gz"
  [[ $code == 0 && $output == *"EXIT STATUS"* && $output != *warning* ]] ||
    Fail "$where: man vbascan: $output"
}
CheckWindow() {
  local bin=$1 where=$2
  Capture env -u XDG_RUNTIME_DIR xvfb-run -a timeout 3 "$bin/vbatest"
  [[ $code == 124 && -z $output ]] ||
    Fail "$where: vbatest did not start and run quietly: status $code, printed: $output"
}

# scripts/run.sh after the build has nothing to build: without a display it prints its one line
# and fails, and the command that line names works.
Capture env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh
expected="run: there is no display to open the window on; to test files without one, use the"
expected+=" command-line tool just built: $build/cli/vbascan FILE..."
[[ $code == 1 ]] || Fail "scripts/run.sh without a display: status $code"
[[ $output == "$expected" ]] || Fail "scripts/run.sh without a display printed: $output"
Capture "$build/cli/vbascan" "$scratch/clean.dwg"
[[ $code == 0 && $output == "$scratch/clean.dwg: clean" ]] ||
  Fail "the command run.sh names: status $code, printed: $output"
Capture man --warnings "$build/cli/vbascan.1"
[[ $code == 0 && $output == *"EXIT STATUS"* ]] || Fail "man $build/cli/vbascan.1: $output"

# A plain build as the README shows it (`cmake -S . -B build`, CMake's default generator) is the
# optimised one; a type given stays.
for given in "" Debug; do
  plain=$scratch/plain${given:+-$given}
  Capture env -u CMAKE_GENERATOR -u CMAKE_BUILD_TYPE cmake -S . -B "$plain" \
    ${given:+-DCMAKE_BUILD_TYPE=$given}
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$plain/CMakeCache.txt" 2>/dev/null || true)
  [[ $code == 0 && $type == "${given:-Release}" ]] ||
    Fail "cmake -S . -B build ${given:+-DCMAKE_BUILD_TYPE=$given}: build type '$type': $output"
done
grep -q -- '-O3' "$scratch/plain/compile_commands.json" ||
  Fail "a plain build compiles without optimisation"

# cmake --install, and its removal by the manifest it writes.
prefix=$scratch/prefix
Capture cmake --install "$build" --prefix "$prefix"
[[ $code == 0 ]] || Fail "cmake --install: $output"
CheckPrograms "$prefix/bin" "$prefix/share/man/man1" "cmake --install"
xargs -d '\n' rm -f <"$build/install_manifest.txt"
left=$(find "$prefix" -type f)
[[ -z $left ]] || Fail "left after removing the files of install_manifest.txt: $left"

# The Debian packages as the README makes them: vbascan, and vbatest, which depends on it.
packages=(vbascan vbatest)
files=()
for name in "${packages[@]}"; do
  files+=("$build/${name}_1.0.0_amd64.deb")
done
rm -f "${files[@]}"
Capture bash -c "cd $build && cpack"
for file in "${files[@]}"; do
  [[ $code == 0 && -f $file ]] || Fail "cpack made no package $file: $output"
done
if [[ -f ${files[0]} && -f ${files[1]} ]]; then
  # Warnings kept are explained in the package's override file; any other warning fails.
  Capture lintian --fail-on error,warning "${files[@]}"
  [[ $code == 0 ]] || Fail "lintian: $output"
fi

# Installing the packages changes the system: done only as root (as CI runs), one run at a time,
# and never over an installed vbascan or vbatest.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
if ((EUID != 0)); then
  echo "check-user-paths: not root; the packages are not installed and removed" >&2
elif installed vbascan || installed vbatest; then
  Fail "vbascan or vbatest is installed on this system already; the packages cannot be checked here"
elif [[ -f ${files[0]} && -f ${files[1]} ]]; then
  exec 9>/run/lock/vbatest-package-check
  flock -w 900 9 || Fail "another run held the package check for 15 minutes"
  # The folders the packages write to, and the packages installed: the same again after removal.
  folders=$(for file in "${files[@]}"; do dpkg-deb --contents "$file"; done |
    awk '{print $6}' | sed 's|^\.||; s|/[^/]*$||' | sort -u)
  Snapshot() {
    local folder
    for folder in $folders; do
      [[ -d $folder ]] && find "$folder" -maxdepth 1
    done
    find /var/lib/dpkg/info -name 'vbascan.*' -o -name 'vbatest.*'
    dpkg-query -W -f='${Package} ${Status}\n'
  }
  before=$(Snapshot)
  apt=(apt-get -o DPkg::Lock::Timeout=600 -y -qq)
  # The scanner alone, as a server installs it: no window, nothing of Qt.
  Capture "${apt[@]}" install "./${files[0]}"
  [[ $code == 0 ]] || Fail "apt-get install ./${files[0]}: $output"
  CheckScanner /usr/bin /usr/share/man/man1 "the package vbascan"
  [[ ! -e /usr/bin/vbatest ]] || Fail "the package vbascan installed the window"
  Capture "${apt[@]}" install "./${files[1]}"
  [[ $code == 0 ]] || Fail "apt-get install ./${files[1]}: $output"
  CheckWindow /usr/bin "the package vbatest"
  for name in "${packages[@]}"; do
    while read -r file; do
      [[ -e $file ]] || Fail "listed by dpkg -L $name but missing: $file"
    done < <(dpkg -L "$name")
  done
  # vbatest needs vbascan: removing the scanner takes the window with it.
  Capture "${apt[@]}" purge vbascan
  [[ $code == 0 ]] || Fail "apt-get purge vbascan: $output"
  installed vbatest && Fail "vbatest stayed installed without vbascan"
  after=$(Snapshot)
  changes=$(diff <(echo "$before") <(echo "$after")) ||
    Fail "the system differs after installing and removing the packages: $changes"
  echo "check-user-paths: the packages installed, ran and were removed without a trace" >&2
fi
exit $status
