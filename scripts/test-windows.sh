#!/usr/bin/env bash
# Cross-builds the Windows program and its tests, then runs them under Wine through ctest,
# in an X server of their own (the boxes need a display; none pops up on yours). Arguments
# go to ctest; a filter that picks no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KESTRIN_IN_XVFB:-}" ]; then
    export KESTRIN_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

scripts/build-windows.sh
source scripts/wine-env.sh

# The locales whose code pages the name tests run under (1252 and 932), made here rather than
# asked of the system: Wine needs the Linux locale to exist to give Linux names outside ASCII.
mkdir -p "$kestrin_windows_build/locales"
for locale in en_US ja_JP; do
    [ -d "$kestrin_windows_build/locales/$locale.UTF-8" ] ||
        localedef -i "$locale" -f UTF-8 "$kestrin_windows_build/locales/$locale.UTF-8"
done

stop_wine() {
    wineserver -k 2>/dev/null || true
    as_unprivileged wineserver -k 2>/dev/null || true
}
# A FUSE folder that holds a copy midway on command (tests/support/heldfs.py), for the
# window's cases that act while a file is being copied: without it they would race the copy.
# Mounting needs root, as CI has; elsewhere those cases are skipped.
held=
held_pid=
start_held_folder() {
    [ "$(id -u)" -eq 0 ] && [ -e /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null || return 0
    held=$(mktemp -d)
    mkdir "$held/backing" "$held/mount" "$held/control"
    /usr/bin/python3 tests/support/heldfs.py "$held/backing" "$held/mount" "$held/control" 1048576 &
    held_pid=$!
    local waited=0
    until [ -e "$held/control/ready" ]; do
        if [ $waited -ge 300 ]; then
            echo "test-windows.sh: the held folder did not mount" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export KESTRIN_HELD_FOLDER="Z:$held"
}
# A Wine process still ending keeps files open in the mount: the plain unmount fails, and the
# lazy one detaches the folder at once while its server ends as the last file is let go. A
# server still there after ten seconds is ended, so that the script always returns.
stop_held_folder() {
    [ -n "$held" ] || return 0
    touch "$held/control/go" # a copy still held must not keep the unmount waiting
    if mountpoint -q "$held/mount"; then
        umount "$held/mount" 2>/dev/null || umount -l "$held/mount"
    fi
    local waited=0
    while kill -0 "$held_pid" 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$held_pid" 2>/dev/null; then
        echo "test-windows.sh: the held folder's server did not end; ending it" >&2
        kill "$held_pid" 2>/dev/null
        waited=0
        while kill -0 "$held_pid" 2>/dev/null && [ $waited -lt 50 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        kill -KILL "$held_pid" 2>/dev/null
    fi
    wait "$held_pid" 2>/dev/null
    # Never through a folder still mounted: only what this script made goes.
    mountpoint -q "$held/mount" || rm -rf "$held"
}
# A FUSE folder whose link drops every 4 MiB written (tests/support/dropfs.py): every handle
# open at a drop fails from then on, a new open works, as on a real share. For the cases of a
# new file's copy that goes on where it broke off. Mounted for every user (the core tests run
# as the unprivileged one), as root only, like the held folder.
dropping=
dropping_pid=
start_dropping_folder() {
    [ "$(id -u)" -eq 0 ] && [ -e /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null || return 0
    dropping=$(mktemp -d)
    chmod 755 "$dropping"
    mkdir -m 755 "$dropping/backing" "$dropping/mount" "$dropping/control"
    /usr/bin/python3 tests/support/dropfs.py "$dropping/backing" "$dropping/mount" \
        "$dropping/control" 4194304 &
    dropping_pid=$!
    local waited=0
    until [ -e "$dropping/control/ready" ]; do
        if [ $waited -ge 300 ]; then
            echo "test-windows.sh: the dropping folder did not mount" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export KESTRIN_DROP_FOLDER="Z:$dropping/mount" KESTRIN_DROP_CONTROL="Z:$dropping/control"
}
# As the held folder's end: a lazy unmount where Wine still holds a file, the server ended
# only when it does not go by itself.
stop_dropping_folder() {
    [ -n "$dropping" ] || return 0
    if mountpoint -q "$dropping/mount"; then
        umount "$dropping/mount" 2>/dev/null || umount -l "$dropping/mount"
    fi
    local waited=0
    while kill -0 "$dropping_pid" 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$dropping_pid" 2>/dev/null; then
        echo "test-windows.sh: the dropping folder's server did not end; ending it" >&2
        kill -KILL "$dropping_pid" 2>/dev/null
    fi
    wait "$dropping_pid" 2>/dev/null
    mountpoint -q "$dropping/mount" || rm -rf "$dropping"
}
# The script ends with the tests' status: what the clean-up meets on its way (a failed
# unmount, a server already gone) is told, never taken for the tests' result.
end_run() {
    local status=$?
    set +e
    stop_wine
    stop_held_folder
    stop_dropping_folder
    exit $status
}
trap end_run EXIT
start_held_folder
start_dropping_folder

# The unprivileged user's home when root runs the tests (scripts/wine-env.sh): the recorded
# folder while it is still a folder of that user's and no link, else a new one.
prepare_unprivileged_home() {
    local home=$kestrin_unprivileged_home
    if [ -z "$home" ] || [ -L "$home" ] || [ ! -d "$home" ] ||
        [ "$(stat -c %u "$home")" != "$kestrin_unprivileged_id" ]; then
        home=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-wine-unprivileged.XXXXXX")
        chown "$kestrin_unprivileged_id:$kestrin_unprivileged_id" "$home"
        echo "$home" >"$kestrin_unprivileged_record"
    fi
    kestrin_unprivileged_home=$home
}

# Keeps one hidden window open in the prefix while the tests run: without one, Wine starts its
# desktop process anew for every box. The prefix's server ends it at the end.
keep_desktop_alive() {
    "$@" </dev/null >/dev/null 2>&1 &
}

# A server left from an interrupted run would keep the new one from starting.
wineserver -k 2>/dev/null || true
# A persistent wine server and a finished start-up of each prefix before the tests: else the
# first test starts Wine's services, which inherit ctest's output pipe and keep ctest
# waiting after the test ended.
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1
# Without a window manager, a managed window takes seconds to close.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
keep_desktop_alive wine "$kestrin_windows_build/tests/windows/kestrin_keepalive.exe"

# A folder the unprivileged user may not add files to, with a Kestrin.ini in it that the user
# may write (a portable copy in a folder of root's): the read-only cases store it in place.
if [ "$(id -u)" -eq 0 ]; then
    prepare_unprivileged_home
    # From its home: the checkout may be out of its reach.
    (
        cd "$kestrin_unprivileged_home"
        as_unprivileged wineserver -k 2>/dev/null || true
        as_unprivileged mkdir -p wine tmp
        as_unprivileged wineserver -p
        as_unprivileged wine wineboot --init >/dev/null 2>&1
        # The keep-alive program, written by that user into its own home: root writes nothing
        # into a folder that another user owns.
        as_unprivileged sh -c 'cat >keepalive.exe' \
            <"$kestrin_windows_build/tests/windows/kestrin_keepalive.exe"
        keep_desktop_alive as_unprivileged wine keepalive.exe
    )
    readonly_program=$(mktemp -d)
    chmod 755 "$readonly_program"
    touch "$readonly_program/Kestrin.ini"
    chown "$kestrin_unprivileged_id:$kestrin_unprivileged_id" "$readonly_program/Kestrin.ini"
else
    readonly_program=$kestrin_windows_build/readonly-program
    mkdir -p "$readonly_program"
    chmod 755 "$readonly_program"
    touch "$readonly_program/Kestrin.ini"
    chmod 555 "$readonly_program"
fi
export KESTRIN_READONLY_PROGRAM_FOLDER="Z:$readonly_program"

cd "$kestrin_windows_build"
status=0
ctest --no-tests=error --output-on-failure --timeout 600 "$@" || status=$?
chmod 755 "$readonly_program"
[ "$(id -u)" -ne 0 ] || rm -rf "$readonly_program"
exit $status
