#!/usr/bin/env bash
# Builds the Debian package of the build folder and checks its contents and its Depends
# line, which dpkg-shlibdeps derives from the libraries the program and its module link.
# Usage: check_debian_package.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

make_work_folder
step "cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
package=$(ls "$work"/kestrin_*.deb)

step "contents"
dpkg-deb -c "$package" | tee "$work/contents" | awk '{print $NF}' | grep -v '/$'
for f in ./usr/bin/kestrin ./usr/lib/kestrin/kestrin_window.so \
    ./usr/share/applications/org.example.kestrin.desktop \
    ./usr/share/metainfo/org.example.kestrin.metainfo.xml ./usr/share/man/man1/kestrin.1.gz \
    ./usr/share/icons/hicolor/256x256/apps/org.example.kestrin.png \
    ./usr/share/icons/hicolor/scalable/apps/org.example.kestrin.svg; do
    grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
# Nothing from the build tree or the tests belongs in the package.
! grep -E 'tst_|bench|Kestrin\.ini' "$work/contents" || fail "the package holds test files"

step "Depends"
depends=$(dpkg-deb -f "$package" Depends)
echo "$depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    echo "$depends" | grep -Eq "(^|, )$library( |,|$)" || fail "Depends does not name $library"
done
echo "PASS"
