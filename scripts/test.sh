#!/usr/bin/env bash
# Set-up, build, then every test through ctest. GUI tests need an X server: without a
# display one is started with xvfb-run; tests that want Qt's offscreen platform set it
# themselves. Then the same for the Windows build under Wine (scripts/test-windows.sh).
# Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
status=0
(
    cd build
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        exec ctest --output-on-failure --timeout 600 "$@"
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --output-on-failure --timeout 600 "$@"
) || status=$?
# Then the Windows build under Wine; a failure of either suite fails the run.
scripts/test-windows.sh "$@" || status=$?
exit $status
