#!/usr/bin/env bash
# Starts build-windows/kestrin.exe (or the one in $KESTRIN_WINDOWS_BUILD) under Wine in a private X server and saves a picture of
# its window, title bar and frame included (drawn by Wine: no window manager runs).
# Usage: scripts/screenshot-windows.sh [output.png]
# KESTRIN_LOGPIXELS=144 (or 192): Wine's dots per inch, 150 % or 200 %, on a 1280x800 screen
# in a prefix of its own; the script fails when the window does not fit that screen.
# KESTRIN_SHOW_NAMES=1: the list holds files named in several scripts, dropped on it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/kestrin-window-wine.png}
logpixels=${KESTRIN_LOGPIXELS:-96}
mkdir -p "$(dirname "$out")"
source scripts/wine-env.sh
# A prefix of its own: the settings below are not those of the tests.
export WINEPREFIX=$kestrin_windows_build/wine-screenshot-$logpixels
screen=800x600
[ "$logpixels" = 96 ] || screen=1280x800

work=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
trap 'kill "${app:-}" 2>/dev/null || true; DISPLAY=$display wineserver -k 2>/dev/null || true;
      kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Kestrin.ini lives beside the program: run a copy of it in a scratch folder.
cp "$kestrin_windows_build/kestrin.exe" "$work/"

Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=$display
# Names outside ASCII reach Wine only under a UTF-8 locale (made by scripts/test-windows.sh).
if [ -d "$kestrin_windows_build/locales/en_US.UTF-8" ]; then
    export LOCPATH=$kestrin_windows_build/locales LC_ALL=en_US.UTF-8
fi
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$logpixels" /f \
    >/dev/null 2>&1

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
if [ -n "${KESTRIN_SHOW_NAMES:-}" ]; then
    mkdir "$work/names"
    names=("café résumé.txt" "Привет мир.txt" "日本語の名前.txt" "ａ.txt" "😀 smile.txt")
    paths=()
    for name in "${names[@]}"; do
        echo "$name" >"$work/names/$name"
        paths+=("Z:${work//\//\\}\\names\\$name")
    done
    wine "$kestrin_windows_build/tests/windows/kestrin_dropnames.exe" "${paths[@]}"
fi
sleep 1 # let the first paint finish
import -window root "$work/screen.png"
/usr/bin/convert "$work/screen.png" -crop "$geometry" +repage "$out"
echo "saved $out ($geometry on a $screen screen at $logpixels dots per inch)"
read -r width height left top < <(tr 'x+' '  ' <<<"$geometry")
if ((left < 0 || top < 0 || left + width > ${screen%x*} || top + height > ${screen#*x})); then
    echo "the window does not fit the screen" >&2
    exit 1
fi
