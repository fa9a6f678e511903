#!/usr/bin/env bash
# Time from the start of a program to its window being viewable on the X server, the same
# way for the Linux window (build/kestrin) and for the Windows one under Wine
# (build-windows/kestrin.exe, with a running wine server, as a user's desktop has one).
# Each program runs from a scratch folder, so that Kestrin.ini is fresh. Prints the medians.
# Usage: bench/windows/start-to-shown.sh [runs]   (needs both builds; runs in its own Xvfb)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-11}
if [ -z "${KESTRIN_IN_XVFB:-}" ]; then
    export KESTRIN_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
source scripts/wine-env.sh
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
cp build/kestrin build/kestrin_window.so "$work/linux/"
cp build-windows/kestrin.exe "$work/windows/"
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# Milliseconds from the start of "$@" to a viewable window titled "Kestrin V 0.01c".
time_to_window() {
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xwininfo -name "Kestrin V 0.01c" 2>/dev/null | grep -q IsViewable; do :; done
    end=$(date +%s%N)
    xdotool search --name "^Kestrin V 0.01c$" windowclose 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    while xwininfo -name "Kestrin V 0.01c" >/dev/null 2>&1; do :; done
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

linux=() windows=()
for _ in $(seq "$runs"); do
    linux+=("$(cd "$work/linux" && time_to_window ./kestrin)")
    windows+=("$(cd "$work/windows" && time_to_window wine ./kestrin.exe)")
done
l=$(printf '%s\n' "${linux[@]}" | median)
w=$(printf '%s\n' "${windows[@]}" | median)
echo "start to shown window, median of $runs: Linux $l ms, Wine $w ms ($(awk -v w="$w" -v l="$l" 'BEGIN {printf "%.2f", w / l}') x)"
