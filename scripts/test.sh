#!/usr/bin/env bash
# Set-up, build, then every test through ctest. GUI tests need an X server: without a
# display one is started with xvfb-run; tests that want Qt's offscreen platform set it
# themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec ctest --output-on-failure --timeout 600 "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --output-on-failure --timeout 600 "$@"
