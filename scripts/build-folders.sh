# Sourced by the scripts: the build folders, one variable each, absolute paths.
#   KESTRIN_BUILD          the Linux build (default build/)
#   KESTRIN_CHECKED_BUILD  the Linux build with the sanitizers (default build-checked/)
#   KESTRIN_WINDOWS_BUILD  the Windows build (default build-windows/)
# A relative path is taken from the checkout's top folder, wherever the script is run from.
kestrin_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

kestrin_folder() {
    case $1 in
    /*) echo "$1" ;;
    *) echo "$kestrin_repo/$1" ;;
    esac
}

kestrin_build=$(kestrin_folder "${KESTRIN_BUILD:-build}")
kestrin_checked_build=$(kestrin_folder "${KESTRIN_CHECKED_BUILD:-build-checked}")
kestrin_windows_build=$(kestrin_folder "${KESTRIN_WINDOWS_BUILD:-build-windows}")
