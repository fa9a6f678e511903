#!/usr/bin/env bash
# The core's tests and the Qt window's tests once more in a checked build (build-checked/, or
# $KESTRIN_CHECKED_BUILD):
# AddressSanitizer and UndefinedBehaviorSanitizer, and the standard library's own checks,
# where an index past a vector's end aborts instead of quietly corrupting memory. A read or
# write of freed memory, say in a window's destruction, then fails the test that closes the
# window instead of going unnoticed. Arguments are ctest's (`-R tst_plaintext` picks among
# those tests).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh

cmake -S . -B "$kestrin_checked_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined" \
    "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cd "$kestrin_checked_build"
# The core's tests and the window's: every test there is of those names, as ctest knows them
# (each test is its target; tst_styles_200 runs tst_styles again).
selection='^(core_|tst_(batchrun|mainwindow|rememberedfolders|filedrops|plaintext|longcopy|styles|styles_200|jlabel|accessibility)$)'
tests=$(ctest -N -R "$selection" | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v '_200$')
cmake --build . --target $tests
# The fault seam is loaded with LD_PRELOAD ahead of the sanitizers' runtime, which must then
# not insist on coming first. Qt's and the desktop libraries' allocations that live until
# the process ends are not this program's leaks.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --no-tests=error --output-on-failure --timeout 600 -R "$selection" "$@"
