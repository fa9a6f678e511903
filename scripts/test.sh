#!/usr/bin/env bash
# Set-up, build, then every test through ctest. The suite always runs on a private X server
# (xvfb-run), even on a desktop: its tests activate windows and move the pointer, and must
# neither disturb the user nor meet the user's own windows. Tests that want Qt's offscreen
# platform set it themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --timeout 600 "$@"
