#!/usr/bin/env bash
# Starts build-windows/kestrin.exe under Wine in a private X server and saves a picture of
# its window, title bar and frame included (drawn by Wine: no window manager runs).
# Usage: scripts/screenshot-windows.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/kestrin-window-wine.png}
mkdir -p "$(dirname "$out")"
source scripts/wine-env.sh

work=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
trap 'kill "${app:-}" 2>/dev/null || true; DISPLAY=$display wineserver -k 2>/dev/null || true;
      kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Kestrin.ini lives beside the program: run a copy of it in a scratch folder.
cp build-windows/kestrin.exe "$work/"

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=$display
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

(cd "$work" && exec wine ./kestrin.exe) &
app=$!
geometry=""
for _ in $(seq 200); do
    info=$(xwininfo -name "Kestrin V 0.01c" 2>/dev/null || true)
    if grep -q IsViewable <<<"$info"; then
        geometry=$(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                        /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}' <<<"$info")
        break
    fi
    sleep 0.1
done
[ -n "$geometry" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 1 # let the first paint finish
import -window root "$work/screen.png"
/usr/bin/convert "$work/screen.png" -crop "$geometry" +repage "$out"
echo "saved $out"
