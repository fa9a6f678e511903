#!/usr/bin/env bash
# Set-up, build, then every test through ctest. The suite always runs on a private X server
# (xvfb-run), even on a desktop: its tests activate windows and move the pointer, and must
# neither disturb the user nor meet the user's own windows. Tests that want Qt's offscreen
# platform set it themselves. Then the core's portable tests in a build with the standard
# library's checks, and the Windows build under Wine (scripts/test-windows.sh, on an X server
# of its own). Arguments go to every ctest run.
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
# The core and its portable tests once more with the standard library's own checks: an index
# past a vector's end aborts there instead of quietly corrupting memory. About half a minute.
# (Inside `|| status=$?` errexit is off: each step must name its failure itself.)
(
    cmake -S . -B build-checked -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS >/dev/null &&
        cmake --build build-checked --target core_engine core_inifile core_copyrun \
            core_programfolder &&
        cd build-checked &&
        exec ctest --output-on-failure --timeout 600 -R '^core_' "$@"
) || status=$?
# A failure of any suite fails the run, but the Windows one runs even after a Linux failure.
scripts/test-windows.sh "$@" || status=$?
exit $status
