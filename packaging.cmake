# A Debian package of the installed tree: cpack -G DEB in the build folder. Its dependencies
# come from the libraries the program and its window module link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME kestrin)
# The version the window's caption, the manual page and the AppStream data show.
set(CPACK_PACKAGE_VERSION 0.01c)
set(CPACK_PACKAGE_VENDOR "Kestrin")
set(CPACK_PACKAGE_CONTACT "Kestrin <kestrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small batch file copier")
set(CPACK_PACKAGE_DESCRIPTION "Kestrin copies any number of files into one target folder, \
showing a status word for each file, and can repeat the run until every file is copied. It \
also copies a single file from its command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://kestrin.example.org")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's layout was made for these font metrics; other fonts may cut texts short.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_STRIP_FILES ON)
# cpack builds what it packages and nothing more: the tests and benchmarks (most of the
# build) are no part of the package. `install` then no longer builds everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_INSTALL_COMMANDS
    "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target kestrin kestrin_window kestrin_manpage")
include(CPack)
