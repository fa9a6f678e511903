#!/usr/bin/env bash
# Starts build/kestrin (or the one in $KESTRIN_BUILD) in a private X server and saves a picture of its window.
# Usage: scripts/screenshot.sh [output.png] [whole-screen.png]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
out=${1:-docs/kestrin-window.png}
screen_out=${2:-}
mkdir -p "$(dirname "$out")"

# A private X server on a display that is free, found by xvfb-run as for the tests; its
# failure to start ends the script.
if [ -z "${KESTRIN_SCREENSHOT_XVFB:-}" ]; then
    KESTRIN_SCREENSHOT_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" "$0" "$@"
fi
display=$DISPLAY

work=$(mktemp -d)
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The program reads Kestrin.ini beside its own file: run a copy of it in a scratch folder so
# the picture does not depend on (or change) the folders remembered in build/.
cp "$kestrin_build/kestrin" "$kestrin_build/kestrin_window.so" "$work/"

DISPLAY=$display "$work/kestrin" &
app=$!
window=""
for _ in $(seq 100); do
    window=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null |
        awk '/"Kestrin V 0.01c"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 0.5 # let the first paint finish
DISPLAY=$display /usr/bin/import -window "$window" "$out"
[ -z "$screen_out" ] || DISPLAY=$display /usr/bin/import -window root "$screen_out"
echo "saved $out"
