#!/usr/bin/env bash
# The Windows window's copy run under Wine against GNU `cp -t` on Linux, on the same files into
# fresh folders of the same place, measured in the same run: rounds alternating who goes first,
# medians, ratios window / cp, with the load average beside each figure. Beside them, Wine's own
# CopyFileA of each file in turn (one thread, no window): what any Windows program pays there.
#  - share: files of 4 KiB into a FUSE folder served by sharefs (bench/sharefs.cpp, from the
#    Linux build), which answers every request after a fixed latency and counts them: the
#    requests per file of both sides too;
#  - local: files of 4 KiB into a folder on the file system of --dir;
#  - big:   one large file to a new target there, its source read once beforehand (warm).
# The sources lie in a temporary folder in --dir; the window reaches everything through
# Wine's Z: drive. The window's side is build-windows/bench/windows/window_bench.exe
# --run-into (the real kestrin.exe's window: the files dropped on its list, "Copy Files",
# timed until the list is empty). Needs root for the FUSE mount, the Windows build, and for
# the share the Linux build's sharefs (cmake --build build --target sharefs).
# Usage: bench/windows/share-under-wine.sh [--cases share,local,big] [--files 1000]
#            [--local-files 10000,...] [--big-mib 1024] [--rounds 3] [--latency-ms 1]
#            [--dir /tmp]
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${KESTRIN_IN_XVFB:-}" ]; then
    export KESTRIN_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

cases=share,local,big share_files=1000 local_files=10000 big_mib=1024 rounds=3 latency=1
parent=/tmp
while [ $# -ge 2 ]; do
    case $1 in
    --cases) cases=$2 ;;
    --files) share_files=$2 ;;
    --local-files) local_files=$2 ;;
    --big-mib) big_mib=$2 ;;
    --rounds) rounds=$2 ;;
    --latency-ms) latency=$2 ;;
    --dir) parent=$2 ;;
    *) echo "unknown option $1" >&2 && exit 1 ;;
    esac
    shift 2
done

source scripts/wine-env.sh
bench=$kestrin_windows_build/bench/windows/window_bench.exe
[ -x "$bench" ] || { echo "no $bench: run scripts/build-windows.sh" >&2 && exit 1; }
sharefs=$kestrin_build/bench/sharefs
if [[ ,$cases, == *,share,* ]] && [ ! -x "$sharefs" ]; then
    echo "no $sharefs: install libfuse3-dev and run cmake --build build --target sharefs" >&2
    exit 1
fi
base=$(mktemp -d "$(realpath "$parent")/share-under-wine.XXXXXX")
mount_point=$base/share
server=
cleanup() {
    if [ -n "$server" ]; then
        umount "$mount_point" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
now() { date +%s%N; }
seconds_since() { awk -v s="$1" -v e="$(now)" 'BEGIN {printf "%.3f", (e - s) / 1e9}'; }
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# $1 files of $2 bytes each, random, in the folder $3, and their NUL-separated list in $3.list.
make_files() {
    python3 - "$@" <<'EOF'
import os, sys
count, size, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(folder)
with open(folder + ".list", "w") as names:
    for i in range(count):
        path = "%s/f%06d" % (folder, i)
        with open(path, "wb") as out:
            out.write(os.urandom(size))
        names.write(path + "\0")
EOF
}

# The share's request counts since the last call ("kind number" lines).
counts() {
    rm -f "$base/control/counts"
    touch "$base/control/dump"
    until [ -e "$base/control/counts" ]; do sleep 0.01; done
    cat "$base/control/counts"
}

# "T requests a file: kind n ..." from counts on stdin, for $1 files.
per_file() {
    sort | awk -v files="$1" '{total += $2; detail = detail sprintf(" %s %.2f", $1, $2 / files)}
        END {printf "%.2f requests a file:%s\n", total / files, detail}'
}

# One timed copy of the files of $2 (listed in $2.list) into the folder $3, by $1 (cp, window
# or loop, Wine's CopyFileA); prints the seconds.
copy_once() {
    local side=$1 sources=$2 target=$3 start output
    if [ "$side" = cp ]; then
        start=$(now)
        xargs -0 -a "$sources.list" cp -t "$target"
        seconds_since "$start"
    else
        output=$(wine "$bench" --run-into "$(windows_path "$target")" \
            --sources "$(windows_path "$sources")" --copy-loop "$([ "$side" = loop ] && echo yes)") ||
            { echo "$output" >&2 && return 1; }
        tr -d '\r' <<<"$output" | awk '$1 == "seconds" {print $2}'
    fi
}

# Rounds of both sides over the files of $2 into new folders in $3, printing the medians. On
# the share, $4 is its backing folder: the targets are checked and removed there, without
# requests. Each copy begins after a sync, untimed.
measure() {
    local name=$1 sources=$2 into=$3 backing=${4:-} round side serial=0 seconds target
    local -A times=()
    local loads=()
    local -A requests=()
    for round in $(seq "$rounds"); do
        local order="cp window loop"
        [ $((round % 2)) -eq 1 ] || order="loop window cp"
        for side in $order; do
            target=$into/out$((++serial))
            mkdir "$target"
            sync
            [ -z "$backing" ] || counts >/dev/null
            loads+=("$(load)")
            seconds=$(copy_once "$side" "$sources" "$target")
            [ -z "$backing" ] || requests[$side]=$(counts)
            local copied
            copied=$(find "${backing:-$into}/out$serial" -type f | wc -l)
            if [ "$copied" -ne "$(find "$sources" -type f | wc -l)" ]; then
                echo "$side copied $copied files only into $target" >&2
                exit 1
            fi
            times[$side]+="$seconds "
            rm -rf "${backing:-$into}/out$serial"
        done
    done
    local cp window loop
    cp=$(printf '%s\n' ${times[cp]} | median)
    window=$(printf '%s\n' ${times[window]} | median)
    loop=$(printf '%s\n' ${times[loop]} | median)
    printf '%s (load %s)\n' "$name" "${loads[*]}"
    printf '  cp      %8.3f s (%s)\n' "$cp" "${times[cp]% }"
    printf '  window  %8.3f s (%s)  %.2f x cp\n' "$window" "${times[window]% }" \
        "$(awk -v w="$window" -v c="$cp" 'BEGIN {print w / c}')"
    printf '  loop    %8.3f s (%s)  %.2f x cp; window / loop %.2f\n' "$loop" "${times[loop]% }" \
        "$(awk -v l="$loop" -v c="$cp" 'BEGIN {print l / c}')" \
        "$(awk -v w="$window" -v l="$loop" 'BEGIN {print w / l}')"
    if [ -n "$backing" ]; then
        local files
        files=$(tr -cd '\0' <"$sources.list" | wc -c)
        echo "  cp:     $(per_file "$files" <<<"${requests[cp]}")"
        echo "  window: $(per_file "$files" <<<"${requests[window]}")"
        echo "  loop:   $(per_file "$files" <<<"${requests[loop]}")"
    fi
}

for case in ${cases//,/ }; do
    case $case in
    share)
        make_files "$share_files" 4096 "$base/small"
        mkdir "$base/backing" "$mount_point" "$base/control"
        "$sharefs" "$base/backing" "$mount_point" "$base/control" "$latency" &
        server=$!
        until [ -e "$base/control/ready" ]; do sleep 0.01; done
        measure "share, $share_files x 4 KiB, $latency ms" "$base/small" "$mount_point" \
            "$base/backing"
        umount "$mount_point"
        wait "$server"
        server=
        rm -rf "$base/small" "$base/small.list"
        ;;
    local)
        for count in ${local_files//,/ }; do
            make_files "$count" 4096 "$base/small"
            measure "local, $count x 4 KiB" "$base/small" "$base"
            rm -rf "$base/small" "$base/small.list"
        done
        ;;
    big)
        mkdir "$base/big"
        head -c "${big_mib}M" /dev/urandom >"$base/big/big"
        printf '%s\0' "$base/big/big" >"$base/big.list"
        cat "$base/big/big" >/dev/null
        measure "local, 1 x $big_mib MiB (warm)" "$base/big" "$base"
        rm -rf "$base/big" "$base/big.list"
        ;;
    *) echo "unknown case $case" >&2 && exit 1 ;;
    esac
done
