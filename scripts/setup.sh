#!/usr/bin/env bash
# Installs what Kestrin needs to build and run on Debian 12; with --tests, also what its tests
# need (the X server, GoogleTest, the Windows tool chain with Wine). Safe to run again:
# apt-get is asked only for packages that are missing.
set -euo pipefail

# What building and running the Linux program needs.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libxcb1-dev
    # The window's start loads fontconfig's configuration on a thread of its own.
    libfontconfig-dev
    # XXH3, the hash of "verify after copy", inlined from its header on both systems.
    libxxhash-dev
    fonts-liberation fonts-dejavu-core
)
# With --tests, what the test suite and the benchmarks need as well.
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        xvfb xauth x11-utils imagemagick xdotool
        util-linux coreutils
        desktop-file-utils appstream man-db dpkg-dev file
        python3-fusepy
        # The share that bench/share_bench copies to (bench/sharefs.cpp).
        libfuse3-dev
        # bench_startup sees the window's first paint through the X server's DAMAGE extension.
        libxcb-damage0-dev
        # Real network shares the engine's tests copy to and from: a private Samba server
        # mounted through smbnetfs, and a private sshd on loopback mounted through sshfs
        # (tests/portable/support/realshares.h). iproute2 brings up the loopback of the
        # network namespace the Samba server runs in.
        samba smbnetfs openssh-server openssh-client sshfs iproute2
        # mkfs.btrfs: a small copy-on-write disk on a loop device for the engine's tests.
        btrfs-progs
        # The window's accessibility, read by the tests as a screen reader reads it.
        at-spi2-core dbus-daemon
        # The desktop styles every text must show whole in.
        adwaita-qt6
        # A window manager for scripts/check-screen-fit.sh (the suite itself runs without one).
        openbox
        # GoogleTest's sources: the core's tests that run on Linux and, cross-built, on Windows.
        googletest
        # The Windows build: mingw-w64 and Wine, 64-bit only (no i386 architecture is needed;
        # Wine's start script mentions wine32 only when its debug output is on).
        g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
        # The locale sources that scripts/test-windows.sh makes its test locales from.
        locales
        # The Windows installer (makensis; packaging/windows/kestrin.nsi).
        nsis
    )
fi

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
