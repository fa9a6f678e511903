#!/usr/bin/env bash
# A quick check of every Windows-only source with mingw-w64, without a build folder: each file
# is compiled for syntax only (-fsyntax-only), with the warnings the build uses, all at once.
# Seconds instead of the minutes of scripts/build-windows.sh, so worth running after any edit
# of Windows code on Linux. Files may be named; without arguments: src/win32/ and the
# *_win32.cpp of src/app/ and src/core/platform/. (The Windows tests need the definitions their
# build gives them: scripts/build-windows.sh builds them.)
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is missing: scripts/setup.sh installs it" >&2
    exit 1
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    files=(src/win32/*.cpp src/app/*_win32.cpp src/core/platform/*_win32.cpp)
fi
# The same language, warnings and definitions as CMakeLists.txt's; a warning fails the check.
flags=(-std=c++17 -fsyntax-only -Werror -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -DWIN32_LEAN_AND_MEAN -DNOMINMAX -Isrc)
printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "${KESTRIN_CHECK_JOBS:-6}" "$compiler" "${flags[@]}"
echo "${#files[@]} Windows sources: syntax and warnings clean"
