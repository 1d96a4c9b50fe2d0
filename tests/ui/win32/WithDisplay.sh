#!/usr/bin/env bash
# Runs a command on a private X display: Wine creates no window without one (it waits for ever).
# WINEPREFIX names the prefix whose Wine server ends with the display; WINE_DPI, when set, the
# screen's density in pixels per inch.
# Usage: WithDisplay.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/../XvfbSession.sh"
StartSession
# Wine's desktop lives in its server: it goes before the display it was started on.
trap '{ wineserver -k && wineserver -w; } 2>/dev/null || true; StopSession' EXIT
if [[ -n ${WINE_DPI:-} ]]; then
  # The screen's density, as the display settings set it (Wine's own setting). Should Wine's
  # registry tool fail, the test would end without a word: it is asked once more, a moment
  # later, and then the test fails with what it said.
  SetDensity() {
    "$1" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_DPI" /f 2>&1
  }
  if ! said=$(SetDensity "$1") && ! said=$(sleep 2; SetDensity "$1"); then
    echo "WithDisplay: the screen's density $WINE_DPI could not be set: $said" >&2
    exit 1
  fi
fi
"$@"
