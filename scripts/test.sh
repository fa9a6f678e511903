#!/usr/bin/env bash
# Set-up, build, then every test through ctest. The suite always runs on a private X server
# (xvfb-run), even on a desktop: its tests activate windows and move the pointer, and must
# neither disturb the user nor meet the user's own windows. Tests that want Qt's offscreen
# platform set it themselves. Then the core's portable tests in a build with the standard
# library's checks, and the Windows build under Wine (scripts/test-windows.sh, on an X server
# of its own).
#
# Arguments are ctest's and pick tests, e.g. `scripts/test.sh -R core_engine`: only a suite
# that has a test they pick is built and run, and a filter that picks no test in either
# suite fails. Without arguments, both suites run whole.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

# How many tests of the suite configured in folder $1 the other arguments pick.
picked() {
    local folder=$1
    shift
    (cd "$folder" && ctest -N "$@" | sed -n 's/^Total Tests: //p')
}

linux=all
windows=all
if [ $# -gt 0 ]; then
    scripts/build.sh --configure-only
    scripts/build-windows.sh --configure-only
    linux=$(picked build "$@")
    windows=$(picked build-windows "$@")
    if [ "$linux" = 0 ] && [ "$windows" = 0 ]; then
        echo "scripts/test.sh: no test in either suite matches: $*" >&2
        exit 1
    fi
fi

status=0
if [ "$linux" != 0 ]; then
    scripts/build.sh
    (
        cd build
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
            ctest --no-tests=error --output-on-failure --timeout 600 "$@"
    ) || status=$?
fi
# The whole suite only: the core and its portable tests once more with the standard library's
# own checks, where an index past a vector's end aborts instead of quietly corrupting memory.
# About a minute. (Inside `|| status=$?` errexit is off: each step must name its failure.)
if [ $# -eq 0 ]; then
    (
        cmake -S . -B build-checked -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS >/dev/null &&
            cd build-checked &&
            # Every core test there is, by the names ctest knows (each test is its target).
            core_tests=$(ctest -N -R '^core_' | sed -n 's/^ *Test *#[0-9]*: //p') &&
            cmake --build . --target $core_tests &&
            exec ctest --no-tests=error --output-on-failure --timeout 600 -R '^core_'
    ) || status=$?
fi
# A failure of either suite fails the run, but the Windows one runs even after a Linux failure.
if [ "$windows" != 0 ]; then
    scripts/test-windows.sh "$@" || status=$?
fi
exit $status
