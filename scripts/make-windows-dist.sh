#!/usr/bin/env bash
# Makes the Windows downloads into build-windows/dist/ (or $KESTRIN_WINDOWS_BUILD/dist/): the installer
# Kestrin-<version>-setup.exe and the portable zip Kestrin-<version>-portable.zip. The same
# as building the Windows build's dist target (cmake --build build-windows --target dist).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
scripts/build-windows.sh --target dist
ls -l "$kestrin_windows_build/dist/"
