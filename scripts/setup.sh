#!/usr/bin/env bash
# Installs what Kestrin needs to build, run and test on Debian 12. Safe to run again:
# apt-get is asked only for packages that are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    xvfb xauth x11-utils imagemagick xdotool
    libxcb1-dev
    fonts-liberation fonts-dejavu-core
    util-linux coreutils
    # The locale sources that scripts/test-windows.sh makes its test locales from.
    locales
    desktop-file-utils appstream man-db dpkg-dev file
    python3-fusepy
    # GoogleTest's sources: the core's tests that run on Linux and, cross-built, on Windows.
    googletest
    # The Windows build: mingw-w64 and Wine, 64-bit only (no i386 architecture is needed;
    # Wine's start script mentions wine32 only when its debug output is on).
    g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
    # The Windows installer (makensis; packaging/windows/kestrin.nsi).
    nsis
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
