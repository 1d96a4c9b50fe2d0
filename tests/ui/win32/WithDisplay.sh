#!/usr/bin/env bash
# Runs a command on a private X display: Wine creates no window without one (it waits for ever).
# WINEPREFIX names the prefix whose Wine server ends with the display.
# Usage: WithDisplay.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/../XvfbSession.sh"
StartSession
# Wine's desktop lives in its server: it goes before the display it was started on.
trap 'wineserver -k 2>/dev/null || true; StopSession' EXIT
"$@"
