#!/usr/bin/env bash
# ctest's emulator for the Windows build: runs a Windows program under Wine with the settings
# of scripts/wine-env.sh. --unprivileged: as the unprivileged user, in its own prefix.
# scripts/test-windows.sh prepares both prefixes first.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
# No menu entries on the Linux desktop for the shortcuts that an installer under test makes.
# For the tests only: given to wineboot as well, it ends Wine's desktop and COM processes,
# and the first shell call then waits seconds for them.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
if [ "${1:-}" = "--unprivileged" ]; then
    shift
    as_unprivileged wine "$@"
else
    exec wine "$@"
fi
