# Sourced by the Windows scripts: the Wine settings the Windows tests run with.
#  - a private prefix in the build folder, so that nobody's ~/.wine is used or changed;
#  - no debug output, and no offer to download Mono or Gecko (nothing here needs them);
#  - an unprivileged user with a prefix of its own for the read-only cases: Wine maps the
#    read-only attribute to the file's write permission, and root ignores that.
kestrin_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kestrin_windows_build=${KESTRIN_WINDOWS_BUILD:-$kestrin_repo/build-windows}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$kestrin_windows_build/wine
kestrin_unprivileged_home=$kestrin_windows_build/wine-unprivileged
kestrin_unprivileged_id=65534

# Runs a command as the unprivileged user in its own prefix (as the caller itself when that
# is not root). Without a display: the read-only cases show nothing.
as_unprivileged() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
        return
    fi
    setpriv --reuid=$kestrin_unprivileged_id --regid=$kestrin_unprivileged_id --clear-groups \
        env -u DISPLAY -u XAUTHORITY HOME="$kestrin_unprivileged_home" \
        WINEPREFIX="$kestrin_unprivileged_home/wine" "$@"
}
