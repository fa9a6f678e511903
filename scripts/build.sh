#!/usr/bin/env bash
# Configures and builds into build/ (or $KESTRIN_BUILD; Release with debug info): everything,
# or only the targets named, e.g. scripts/build.sh kestrin kestrin_window. --configure-only:
# no build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
cmake -S . -B "$kestrin_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = --configure-only ]; then
    exit 0
fi
if [ $# -gt 0 ]; then
    targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$kestrin_build" "${targets[@]}"
else
    cmake --build "$kestrin_build"
fi
