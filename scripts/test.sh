#!/usr/bin/env bash
# Set-up, build, then every test through ctest. The suite always runs on a private X server
# (xvfb-run), even on a desktop: its tests activate windows and move the pointer, and must
# neither disturb the user nor meet the user's own windows. Tests that want Qt's offscreen
# platform set it themselves. Then the core's and the Qt window's tests in a checked build
# (sanitizers and the standard library's checks), and the Windows build under Wine (scripts/test-windows.sh, on an X server
# of its own).
#
# Arguments are ctest's and pick tests, e.g. `scripts/test.sh -R core_engine`: only a suite
# that has a test they pick is built and run, and a filter that picks no test in either
# suite fails. Without arguments, both suites run whole.
#
# The builds go to build/, build-checked/ and build-windows/, or to the folders named by
# KESTRIN_BUILD, KESTRIN_CHECKED_BUILD and KESTRIN_WINDOWS_BUILD (scripts/build-folders.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
scripts/setup.sh --tests

# Run as root, the permission cases act as an unprivileged user (uid 65534) on files below
# TMPDIR. A TMPDIR that user cannot even enter (a private folder of root's, as `mktemp -d`
# makes) would fail them for a reason that is not the program's: the suite then works in a
# folder of its own under /tmp, open to that user as /tmp is, and removes it at the end.
# So does a TMPDIR with white space in it: xvfb-run splits its own temporary paths there, and
# sshd's configuration cannot name a key file with a space in it.
kestrin_tmp_reason=
if [ -n "${TMPDIR:-}" ]; then
    case $TMPDIR in
    *[[:space:]]*) kestrin_tmp_reason="has white space in it" ;;
    esac
    if [ -z "$kestrin_tmp_reason" ] && [ "$(id -u)" -eq 0 ] &&
        ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$TMPDIR" 2>/dev/null; then
        kestrin_tmp_reason="cannot be entered by uid 65534"
    fi
fi
if [ -n "$kestrin_tmp_reason" ]; then
    kestrin_own_tmp=$(TMPDIR=/tmp mktemp -d /tmp/kestrin-tests.XXXXXX)
    chmod 1777 "$kestrin_own_tmp"
    trap 'rm -rf "$kestrin_own_tmp"' EXIT
    echo "scripts/test.sh: TMPDIR=$TMPDIR $kestrin_tmp_reason; using $kestrin_own_tmp" >&2
    export TMPDIR=$kestrin_own_tmp
fi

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
    linux=$(picked "$kestrin_build" "$@")
    windows=$(picked "$kestrin_windows_build" "$@")
    if [ "$linux" = 0 ] && [ "$windows" = 0 ]; then
        echo "scripts/test.sh: no test in either suite matches: $*" >&2
        exit 1
    fi
fi

status=0
if [ "$linux" != 0 ]; then
    scripts/build.sh
    (
        cd "$kestrin_build"
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
            ctest --no-tests=error --output-on-failure --timeout 600 "$@"
    ) || status=$?
fi
# The whole suite only: the core's tests and the Qt window's once more in a checked build
# with AddressSanitizer, UndefinedBehaviorSanitizer and the standard library's own checks
# (scripts/test-checked.sh, into build-checked/). From a cold compiler cache its build costs
# about 13 CPU minutes, its tests about 2.5 minutes. (Inside `|| status=$?` errexit is off.)
if [ $# -eq 0 ]; then
    scripts/test-checked.sh || status=$?
fi
# A failure of either suite fails the run, but the Windows one runs even after a Linux failure.
if [ "$windows" != 0 ]; then
    scripts/test-windows.sh "$@" || status=$?
fi
exit $status
