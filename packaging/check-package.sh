#!/usr/bin/env bash
# Makes the Debian package from a configured build folder into a scratch folder and checks that
# it holds both programs, the icon, the desktop entry and the manual page, and names what the
# window needs to look as designed.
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
  ./usr/share/applications/vbatest.desktop ./usr/share/icons/hicolor/scalable/apps/vbatest.svg; do
  if ! grep -q " $wanted\$" <<<"$contents"; then
    echo "missing from the package: $wanted" >&2
    status=1
  fi
done
dpkg-deb --field "$package" Depends | grep -q libqt6widgets6 ||
  { echo "the package does not depend on Qt Widgets" >&2; status=1; }
recommends=$(dpkg-deb --field "$package" Recommends)
for font in fonts-wine fonts-liberation2 libqt6svg6; do
  grep -q "$font" <<<"$recommends" || { echo "the package does not recommend $font" >&2; status=1; }
done
exit $status
