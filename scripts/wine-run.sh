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
if [ "${1:-}" != "--unprivileged" ]; then
    exec wine "$@"
fi
shift
if [ "$(id -u)" -ne 0 ]; then
    as_unprivileged wine "$@"
    exit
fi
# Root: the test and the programs it starts are copied to a folder of root's that the
# unprivileged user can enter (the build folder may be out of its reach), and the test is
# told where they are.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
cp "$1" "$kestrin_windows_build/kestrin.exe" "$kestrin_windows_build/kestrin_ansi.exe" "$stage/"
# The installer under test, where the build has made it.
for setup in "$kestrin_windows_build"/dist/*-setup.exe; do
    [ ! -e "$setup" ] || cp "$setup" "$stage/"
done
test_program=$stage/$(basename "$1")
shift
cd "$stage"
KESTRIN_PROGRAM_FOLDER="Z:$stage" as_unprivileged wine "$test_program" "$@"
