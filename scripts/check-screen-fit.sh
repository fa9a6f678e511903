#!/usr/bin/env bash
# Starts build/kestrin (or the one in $KESTRIN_BUILD) under a window manager (openbox) in private X servers of 1280 x 800 and
# 1920 x 1080 pixels, at 100 % and 200 % (QT_SCALE_FACTOR), and checks that the window with
# its frame (title bar included) lies inside the screen. The test suite runs without a window
# manager, which draws no frame; this is the check with one. Saves a picture of each screen.
# Usage: scripts/check-screen-fit.sh [picture folder]   (scripts/setup.sh --tests installs openbox)
# ctest runs it as tst_screen_fit. Without the programs it needs it is skipped (status 77),
# except in CI (CI set), where they belong to the set-up and their lack fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
pictures=${1:-$kestrin_build/screen-fit}
for program in openbox xvfb-run xdotool xprop xwininfo import; do
    if ! command -v "$program" >/dev/null; then
        echo "needs $program (scripts/setup.sh --tests installs it)" >&2
        [ -n "${CI:-}" ] && exit 1
        exit 77
    fi
done
mkdir -p "$pictures"
pictures=$(cd "$pictures" && pwd)

if [ -z "${KESTRIN_SCREEN_FIT_INSIDE:-}" ]; then
    status=0
    for screen in 1280x800 1920x1080; do
        for scale in 1 2; do
            KESTRIN_SCREEN_FIT_INSIDE=1 xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp" \
                "$0" "$pictures" "$screen" "$scale" || status=1
        done
    done
    exit $status
fi

screen=$2 scale=$3
width=${screen%x*} height=${screen#*x}
work=$(mktemp -d)
pids=()
trap 'kill ${pids[*]} 2>/dev/null || true; rm -rf "$work"' EXIT
# A copy of its own, so that the check neither reads nor writes build/Kestrin.ini.
cp "$kestrin_build/kestrin" "$kestrin_build/kestrin_window.so" "$work/"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# Waits for conditions, each for up to a minute: a busy machine may take long to start them.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
QT_SCALE_FACTOR=$scale "$work/kestrin" >"$work/kestrin.log" 2>&1 &
pids+=($!)
window=""
# The window shown in its frame: mapped, with the extents the window manager gives it.
for _ in $(seq 600); do
    window=$(xdotool search --name '^Kestrin V 0.01c$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' &&
        xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
    window=""
    sleep 0.1
done
[ -n "$window" ] || { echo "$screen at ${scale}00 %: the window did not appear" >&2; exit 1; }
# The frame: the window's geometry grown by the extents the window manager gives it.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}')
w=$(xwininfo -id "$window" | awk '/Width:/ {print $NF}')
h=$(xwininfo -id "$window" | awk '/Height:/ {print $NF}')
frame_x=$((x - left)) frame_y=$((y - top))
frame_w=$((w + left + right)) frame_h=$((h + top + bottom))
import -window root "$pictures/screen-fit-${screen}-${scale}00.png"
summary="$screen at ${scale}00 %: frame ${frame_w}x${frame_h}+${frame_x}+${frame_y}"
if [ "$frame_x" -lt 0 ] || [ "$frame_y" -lt 0 ] || [ $((frame_x + frame_w)) -gt "$width" ] ||
    [ $((frame_y + frame_h)) -gt "$height" ]; then
    echo "FAIL $summary: off the screen" >&2
    exit 1
fi
echo "ok   $summary"
