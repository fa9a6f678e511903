#!/usr/bin/env bash
# Makes the Windows downloads into build-windows/dist/: the installer
# Kestrin-<version>-setup.exe and the portable zip Kestrin-<version>-portable.zip. The same
# as building the Windows build's dist target (cmake --build build-windows --target dist).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh --target dist
ls -l build-windows/dist/
