#!/usr/bin/env bash
# Cross-builds kestrin.exe and the Windows tests into build-windows/ (or $KESTRIN_WINDOWS_BUILD)
# with mingw-w64 (cmake/mingw-w64-x86_64.cmake). The program is build-windows/kestrin.exe, a
# single file. Arguments go to cmake --build; --configure-only: no build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
cmake -S . -B "$kestrin_windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
if [ "${1:-}" = --configure-only ]; then
    exit 0
fi
cmake --build "$kestrin_windows_build" "$@"
