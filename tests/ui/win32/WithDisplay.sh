#!/usr/bin/env bash
# Runs a command on a private X display: Wine creates no window without one (it waits for ever).
# Usage: WithDisplay.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/../XvfbSession.sh"
StartSession
"$@"
