#!/usr/bin/env bash
# A picture of a folder being copied: build/kestrin (or the one in $KESTRIN_BUILD) in a private
# X server, a folder added with "Add Folder..." from the list's pop-up menu, Copy Files, and
# the run stopped at the overwrite question for a photo the target already holds. Saves the
# whole screen, the window and its question.
# Usage: scripts/screenshot-folder.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
out=${1:-docs/kestrin-folder.png}
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")

if [ -z "${KESTRIN_SCREENSHOT_XVFB:-}" ]; then
    KESTRIN_SCREENSHOT_XVFB=1 exec xvfb-run -a -s "-screen 0 800x760x24 -nolisten tcp" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$kestrin_build/kestrin" "$kestrin_build/kestrin_window.so" "$work/"

# A small photo library, and a target that already holds one of its photos.
for year in 2023 2024; do
    mkdir -p "$work/photos/$year"
    for i in 01 02 03 04 05 06 07 08 09; do
        head -c 4096 /dev/urandom >"$work/photos/$year/IMG_$year$i.jpg"
    done
done
mkdir -p "$work/photos/2024/holiday" "$work/nas/photos/2024"
head -c 4096 /dev/urandom >"$work/photos/2024/holiday/beach.jpg"
cp "$work/photos/2024/IMG_202403.jpg" "$work/nas/photos/2024/"
printf '[Init]\nLastTargetPath=%s\nLastSourcePath=%s/\n' "$work/nas" "$work" >"$work/Kestrin.ini"

# Waits for a top-level window whose name matches, and prints its id.
window_named() {
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree 2>/dev/null | awk -v name="$1" 'index($0, name) {print $1; exit}')
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

"$work/kestrin" &
app=$!
window=$(window_named '"Kestrin V 0.01c"')
sleep 0.5 # the first paint
xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+o # untick "Overwrite Files": the run asks
# The list's pop-up menu, then "Add Folder..." by its letter.
xdotool mousemove --window "$window" 60 80 click 3
sleep 0.5
xdotool key f
dialog=$(window_named 'Find Directory' || window_named 'Select')
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 5 "$work/photos"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+c
question=$(window_named '"Confirm"')
sleep 0.5 # the question's first paint
# Without a window manager the question stands over the list: below the window it hides
# nothing.
xdotool windowmove --sync "$question" 190 590
sleep 0.3
import -window root -crop 420x580+180+130 +repage "$out"
echo "saved $out"
