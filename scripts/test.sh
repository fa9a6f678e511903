#!/usr/bin/env bash
# Set-up, build, then every test through ctest. The suite always runs on a private X server
# (xvfb-run), even on a desktop: its tests activate windows and move the pointer, and must
# neither disturb the user nor meet the user's own windows. Tests that want Qt's offscreen
# platform set it themselves. Then the same for the Windows build under Wine
# (scripts/test-windows.sh, on an X server of its own). Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/build.sh
status=0
(
    cd build
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --output-on-failure --timeout 600 "$@"
) || status=$?
# A failure of either suite fails the run, but the Windows one runs even after a Linux failure.
scripts/test-windows.sh "$@" || status=$?
exit $status
