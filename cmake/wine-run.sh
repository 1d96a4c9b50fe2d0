#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the Windows build, which runs its tests.
# The Wine prefix is the build's own (WINEPREFIX, else wine-prefix in the build folder the
# program is run from), made on first use. With --make-prefix it only makes the prefix.
set -Eeuo pipefail
# Its own steps send their output nowhere: should one fail, the test's output says which, instead
# of a test that fails with no word before its program starts.
trap 'echo "wine-run: \"$BASH_COMMAND\" failed with status $? before the program started" >&2' ERR

if [[ -z ${WINEPREFIX:-} ]]; then
  # ctest and the build run programs from inside the build folder.
  folder=$PWD
  while [[ $folder != / && ! -f $folder/CMakeCache.txt ]]; do
    folder=$(dirname "$folder")
  done
  if [[ ! -f $folder/CMakeCache.txt ]]; then
    echo "wine-run: not run inside a build folder, and WINEPREFIX is not set" >&2
    exit 2
  fi
  WINEPREFIX=$folder/wine-prefix
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Arguments and the console in UTF-8, so that Czech names reach the program whole. The window's
# tests ask for a Czech system (WINE_LOCALE=cs_CZ.UTF-8): its code page picks the fonts' Central
# European faces, as on the users' Windows.
if [[ -n ${WINE_LOCALE:-} ]] && ! locale -a 2>/dev/null | grep -qix "${WINE_LOCALE/UTF-8/utf8}"; then
  # Not on this system: made once beside the prefix (Wine needs it for UTF-8 file names).
  export LOCPATH=$WINEPREFIX.locales
  if [[ ! -d $LOCPATH/$WINE_LOCALE ]]; then
    mkdir -p "$LOCPATH"
    localedef -i "${WINE_LOCALE%%.*}" -f UTF-8 "$LOCPATH/$WINE_LOCALE" >/dev/null 2>&1 || true
  fi
fi
export LANG=${WINE_LOCALE:-C.UTF-8} LC_ALL=${WINE_LOCALE:-C.UTF-8} 2>/dev/null

# Wine's server and services outlive the program that starts them: they must hold no pipe of
# ours, or whoever reads our output (ctest, ninja) waits for them. So they start here with none.
if [[ ! -f $WINEPREFIX/.made ]]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [[ ! -f $WINEPREFIX/.made ]]; then
      wineboot -i </dev/null >/dev/null 2>&1 9>&-
      # Debian's Wine does not look into the folder of fonts-wine: its bitmap fonts (MS Sans
      # Serif, which the window asks for) and Marlett (the frame's buttons) go into the prefix.
      if compgen -G "/usr/share/wine/fonts/*.fon" >/dev/null; then
        cp /usr/share/wine/fonts/*.fon /usr/share/wine/fonts/marlett.ttf \
          "$WINEPREFIX/drive_c/windows/Fonts/"
      fi
      # The test display has no window manager: Wine manages the windows itself, instead of
      # waiting for one to confirm each window it hides.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
      wineserver -w 9>&-
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [[ ${1:-} == --make-prefix ]]; then
  exit 0
fi
# A fresh server starts with a program of its own, which starts Wine's services; it stays a minute
# after the last program, which spares the next test the start.
(
  flock 9
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
