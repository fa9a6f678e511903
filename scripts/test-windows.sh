#!/usr/bin/env bash
# Cross-builds the Windows program and its tests, then runs them under Wine through ctest,
# in an X server of their own (the boxes need a display; none pops up on yours). Arguments
# go to ctest.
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
for locale in en_US ja_JP; do
    [ -d "$kestrin_windows_build/locales/$locale.UTF-8" ] ||
        localedef -i "$locale" -f UTF-8 "$kestrin_windows_build/locales/$locale.UTF-8"
done

stop_wine() {
    wineserver -k 2>/dev/null || true
    as_unprivileged wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT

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

if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$kestrin_unprivileged_home"
    chown "$kestrin_unprivileged_id:$kestrin_unprivileged_id" "$kestrin_unprivileged_home"
    as_unprivileged wineserver -k 2>/dev/null || true
    as_unprivileged mkdir -p "$kestrin_unprivileged_home/wine"
    as_unprivileged wineserver -p
    as_unprivileged wine wineboot --init >/dev/null 2>&1
fi

cd build-windows
ctest --output-on-failure --timeout 120 "$@"
