# Sourced by the Windows scripts: the Wine settings the Windows tests run with.
#  - a private prefix in the build folder, so that nobody's ~/.wine is used or changed;
#  - no debug output, and no offer to download Mono or Gecko (nothing here needs them);
#  - an unprivileged user with a prefix of its own for the read-only cases: Wine maps the
#    read-only attribute to the file's write permission, and root ignores that.
source "$(dirname "${BASH_SOURCE[0]}")/build-folders.sh"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$kestrin_windows_build/wine
kestrin_unprivileged_id=65534

# The unprivileged user's home: its prefix and its temporary files. Run by root, it lies
# outside the checkout, which may sit in a folder that user cannot enter (a clone in root's
# home or in a `mktemp -d` folder): a folder of its own under /tmp, made by
# scripts/test-windows.sh, whose path the build folder keeps. Run by anyone else, the tests
# run as that user, who reaches the build folder.
kestrin_unprivileged_record=$kestrin_windows_build/wine-unprivileged.path
if [ "$(id -u)" -eq 0 ]; then
    kestrin_unprivileged_home=$(cat "$kestrin_unprivileged_record" 2>/dev/null || true)
else
    kestrin_unprivileged_home=$kestrin_windows_build/wine-unprivileged
fi

# Runs a command as the unprivileged user in its own prefix (as the caller itself when that
# is not root). Without a display: the read-only cases show nothing. Its temporary files
# (the wine server's folder among them) go to its home: the caller's TMPDIR may be a folder
# that only root may add to.
as_unprivileged() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
        return
    fi
    setpriv --reuid=$kestrin_unprivileged_id --regid=$kestrin_unprivileged_id --clear-groups \
        env -u DISPLAY -u XAUTHORITY HOME="$kestrin_unprivileged_home" \
        TMPDIR="$kestrin_unprivileged_home/tmp" WINEPREFIX="$kestrin_unprivileged_home/wine" "$@"
}
