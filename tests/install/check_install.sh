#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop gets: the files are
# there and valid, and the installed program works from a folder its user cannot write.
# Usage: check_install.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

make_work_folder
stage=$work/stage
prefix=/opt/kestrin-test
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix

step "the installed files"
expect_files "$root" \
    bin/kestrin \
    lib/kestrin/kestrin_window.so \
    share/applications/org.example.kestrin.desktop \
    share/metainfo/org.example.kestrin.metainfo.xml \
    share/man/man1/kestrin.1.gz \
    share/icons/hicolor/scalable/apps/org.example.kestrin.svg
for size in 16 24 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/org.example.kestrin.png
    [ -f "$icon" ] || fail "missing icon $icon"
    # An icon theme takes the picture for its folder's size: it must be that size.
    file -b "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "$icon is $(file -b "$icon")"
done
[ -x "$root/bin/kestrin" ] || fail "the program is not executable"

step "desktop entry, AppStream data, manual page"
desktop-file-validate "$root/share/applications/org.example.kestrin.desktop" ||
    fail "desktop-file-validate"
grep -qx 'Exec=kestrin' "$root/share/applications/org.example.kestrin.desktop" ||
    fail "the desktop entry must start the program without a file argument"
grep -qx 'Icon=org.example.kestrin' "$root/share/applications/org.example.kestrin.desktop" ||
    fail "the desktop entry names another icon"
appstreamcli validate --no-net "$root/share/metainfo/org.example.kestrin.metainfo.xml" ||
    fail "appstreamcli validate"
grep -q '<image>.*/kestrin-window.png</image>' \
    "$root/share/metainfo/org.example.kestrin.metainfo.xml" || fail "no screenshot"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/kestrin.1.gz" 2>&1 >"$work/man.txt")
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" FILES; do
    grep -q "^$section" "$work/man.txt" || fail "the manual page has no section $section"
done
grep -q 'XDG_CONFIG_HOME' "$work/man.txt" || fail "the manual page does not tell where Kestrin.ini lives"

step "the installed program, from a folder its user cannot write"
start_private_display "$work"
user_home=$(make_user_folder "$work/home")
# The staged tree belongs to root (or to the user running the tests, when not root): make
# its program folder read-only for everyone, as /usr/bin is to a user.
chmod a-w "$root/bin"
run_window_and_exit "$root/bin/kestrin" "$user_home" "$work/installed.log"
[ -f "$user_home/config/kestrin/Kestrin.ini" ] ||
    fail "the folders were not stored under XDG_CONFIG_HOME ($(cat "$work/installed.log"))"
grep -qx 'LastTargetPath=' "$user_home/config/kestrin/Kestrin.ini" || fail "unexpected Kestrin.ini"
[ ! -e "$root/bin/Kestrin.ini" ] || fail "a Kestrin.ini appeared beside the installed program"
[ "$(stat -c %a "$user_home/config/kestrin")" = 700 ] ||
    fail "the new configuration folder is open to others"
chmod u+w "$root/bin"

step "a portable copy in a folder its user can write"
portable=$(make_user_folder "$work/portable")
cp "$build/kestrin" "$build/kestrin_window.so" "$portable/"
other_home=$(make_user_folder "$work/home2")
run_window_and_exit "$portable/kestrin" "$other_home" "$work/portable.log"
[ -f "$portable/Kestrin.ini" ] || fail "the portable copy did not store beside itself"
[ ! -e "$other_home/config/kestrin" ] || fail "the portable copy wrote to XDG_CONFIG_HOME"

step "the program installed for one user, in a tree the user can write"
# cmake --install build --prefix ~/.local: the bin folder is the user's, yet the settings
# belong in the configuration folder, as for any installed program.
user_prefix=$(make_user_folder "$work/user-prefix")
DESTDIR= cmake --install "$build" --prefix "$user_prefix" >/dev/null
[ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$user_prefix"
user_home3=$(make_user_folder "$work/home3")
run_window_and_exit "$user_prefix/bin/kestrin" "$user_home3" "$work/peruser.log"
[ -f "$user_home3/config/kestrin/Kestrin.ini" ] ||
    fail "the per-user install did not store under XDG_CONFIG_HOME ($(cat "$work/peruser.log"))"
[ ! -e "$user_prefix/bin/Kestrin.ini" ] || fail "the per-user install stored beside the program"

echo "PASS"
