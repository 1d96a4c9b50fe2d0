#!/usr/bin/env bash
# Makes the Debian package from a configured build folder into a scratch folder and checks that
# it holds both programs, the icon, the desktop entry and the manual page, and names what the
# window needs to look as designed, and that none of its files holds the marker.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
package=$(find "$scratch" -maxdepth 1 -name '*.deb' | head -n 1)
[[ -n $package ]] || { echo "no package made" >&2; exit 1; }
contents=$(dpkg-deb --contents "$package")
status=0
for wanted in ./usr/bin/vbascan ./usr/bin/vbatest ./usr/share/man/man1/vbascan.1.gz \
  ./usr/share/man/man1/vbatest.1.gz ./usr/share/applications/vbatest.desktop \
  ./usr/share/icons/hicolor/scalable/apps/vbatest.svg ./usr/share/doc/vbatest/copyright \
  ./usr/share/doc/vbatest/changelog.gz ./usr/share/doc/vbatest/README.md \
  ./usr/share/doc/vbatest/docs/vbascan.md; do
  if ! grep -q " $wanted\$" <<<"$contents"; then
    echo "missing from the package: $wanted" >&2
    status=1
  fi
done
dpkg-deb --field "$package" Depends | grep -q libqt6widgets6 ||
  { echo "the package does not depend on Qt Widgets" >&2; status=1; }
recommends=$(dpkg-deb --field "$package" Recommends)
for font in fonts-wine fonts-liberation2 fonts-dejavu-core libqt6svg6; do
  grep -q "$font" <<<"$recommends" || { echo "the package does not recommend $font" >&2; status=1; }
done

# The manual pages render without a warning and have the sections a reader looks for.
dpkg-deb --extract "$package" "$scratch/root"
for page in vbascan vbatest; do
  file=$scratch/root/usr/share/man/man1/$page.1.gz
  [[ -f $file ]] || continue
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { echo "$page.1: $warnings" >&2; status=1; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES '"SEE ALSO"'; do
    zgrep -qx "\.SH $section" "$file" || { echo "$page.1 has no section $section" >&2; status=1; }
  done
done
zgrep -qx '\.SH EXAMPLES' "$scratch/root/usr/share/man/man1/vbascan.1.gz" ||
  { echo "vbascan.1 has no section EXAMPLES" >&2; status=1; }
grep -q '^License: Expat' "$scratch/root/usr/share/doc/vbatest/copyright" ||
  { echo "the copyright file names no licence" >&2; status=1; }
# Nothing the package installs holds the marker, scanned by the vbascan built.
"$(dirname "$0")/check-clean.sh" "$build/cli/vbascan" "$scratch/root" >/dev/null || status=1
exit $status
