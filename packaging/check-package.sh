#!/usr/bin/env bash
# Makes the Debian packages from a configured build folder into a scratch folder and checks them:
# vbascan holds the scanner, its manual page and the documentation, and depends on nothing but the
# C and C++ runtimes and zlib; vbatest holds the window, its icon, desktop entry and manual page, depends on
# Qt and on vbascan, and names what the window needs to look as designed. None of their files
# holds the marker.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
status=0
Fail() {
  echo "$*" >&2
  status=1
}
scanner=$scratch/vbascan_1.0.0_amd64.deb
window=$scratch/vbatest_1.0.0_amd64.deb
for package in "$scanner" "$window"; do
  [[ -f $package ]] || { echo "no package made: $package" >&2; exit 1; }
done

# Each package holds its own files, and the other's none.
Holds() {
  local package=$1 contents
  contents=$(dpkg-deb --contents "$package")
  shift
  for wanted in "$@"; do
    grep -q " $wanted\$" <<<"$contents" || Fail "missing from $(basename "$package"): $wanted"
  done
}
Lacks() {
  local package=$1 contents
  contents=$(dpkg-deb --contents "$package")
  shift
  for unwanted in "$@"; do
    ! grep -q " $unwanted\$" <<<"$contents" || Fail "$(basename "$package") holds $unwanted"
  done
}
scanner_files=(./usr/bin/vbascan ./usr/share/man/man1/vbascan.1.gz
  ./usr/share/doc/vbascan/copyright ./usr/share/doc/vbascan/changelog.gz
  ./usr/share/doc/vbascan/README.md ./usr/share/doc/vbascan/docs/vbascan.md
  ./usr/share/doc/vbascan/docs/ADMIN.md ./usr/share/doc/vbascan/examples/vbascan-nightly
  ./usr/share/doc/vbascan/examples/vbascan-nightly.service
  ./usr/share/doc/vbascan/examples/vbascan-nightly.timer ./usr/share/doc/vbascan/examples/crontab)
window_files=(./usr/bin/vbatest ./usr/share/man/man1/vbatest.1.gz
  ./usr/share/applications/vbatest.desktop ./usr/share/icons/hicolor/scalable/apps/vbatest.svg
  ./usr/share/doc/vbatest/copyright ./usr/share/doc/vbatest/changelog.gz)
Holds "$scanner" "${scanner_files[@]}"
Lacks "$scanner" "${window_files[@]}"
Holds "$window" "${window_files[@]}"
Lacks "$window" "${scanner_files[@]}"

# The scanner needs the C and C++ runtimes and zlib (for Office zip files) only; the window Qt
# Widgets and the scanner of its own version. A build with sanitizers adds their runtimes.
depends=$(dpkg-deb --field "$scanner" Depends)
others=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -vx -e libc6 -e libgcc-s1 -e libstdc++6 -e zlib1g -e 'lib\(a\|ub\|t\)san[0-9]*' || true)
[[ -z $others ]] || Fail "vbascan depends on more than the C and C++ runtimes and zlib: $depends"
[[ -z $(dpkg-deb --field "$scanner" Recommends) ]] ||
  Fail "vbascan recommends: $(dpkg-deb --field "$scanner" Recommends)"
depends=$(dpkg-deb --field "$window" Depends)
grep -q libqt6widgets6 <<<"$depends" || Fail "vbatest does not depend on Qt Widgets: $depends"
grep -q 'vbascan (= 1.0.0)' <<<"$depends" || Fail "vbatest does not depend on vbascan: $depends"
recommends=$(dpkg-deb --field "$window" Recommends)
for font in fonts-wine fonts-liberation2 fonts-dejavu-core libqt6svg6; do
  grep -q "$font" <<<"$recommends" || Fail "vbatest does not recommend $font"
done
for package in "$scanner" "$window"; do
  [[ $(dpkg-deb --field "$package" Source) == vbatest ]] ||
    Fail "$(basename "$package") is not built from the source vbatest"
done

# The manual pages render without a warning and have the sections a reader looks for.
dpkg-deb --extract "$scanner" "$scratch/root"
dpkg-deb --extract "$window" "$scratch/root"
for page in vbascan vbatest; do
  file=$scratch/root/usr/share/man/man1/$page.1.gz
  [[ -f $file ]] || continue
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [[ -z $warnings ]] || Fail "$page.1: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES '"SEE ALSO"'; do
    zgrep -qx "\.SH $section" "$file" || Fail "$page.1 has no section $section"
  done
done
zgrep -qx '\.SH EXAMPLES' "$scratch/root/usr/share/man/man1/vbascan.1.gz" ||
  Fail "vbascan.1 has no section EXAMPLES"
for name in vbascan vbatest; do
  grep -q '^License: Expat' "$scratch/root/usr/share/doc/$name/copyright" ||
    Fail "the copyright file of $name names no licence"
done
# Nothing the packages install holds the marker, scanned by the vbascan built.
"$(dirname "$0")/check-clean.sh" "$build/cli/vbascan" "$scratch/root" >/dev/null || status=1
exit $status
