# Helpers for the install and package checks: steps, failures, a private X server, and the
# unprivileged user the installed program runs as.

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cleanups=()
run_cleanups() {
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
}
trap run_cleanups EXIT

# A scratch folder that the unprivileged user may pass through, in $work. Not called as
# $(...): its clean-up must be noted in this shell, not in a subshell that forgets it.
make_work_folder() {
    work=$(mktemp -d)
    chmod 755 "$work"
    cleanups+=("chmod -R u+w '$work'; rm -rf '$work'")
}

expect_files() {
    local root=$1
    shift
    for f in "$@"; do [ -f "$root/$f" ] || fail "missing $root/$f"; done
}

# Root ignores permission bits, so the program runs as "nobody" when the tests run as root.
user_id() { if [ "$(id -u)" -eq 0 ]; then echo 65534; else id -u; fi; }
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}

# A folder owned by the user the program runs as.
make_user_folder() {
    mkdir -p "$1"
    [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$1"
    echo "$1"
}

# An X server of our own: the program's windows never meet the user's desktop, and it
# accepts the unprivileged user (no authorisation file, no network).
start_private_display() {
    local work=$1 attempt number server
    for attempt in $(seq 20); do
        number=$((200 + RANDOM % 800))
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
        Xvfb ":$number" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        server=$!
        for _ in $(seq 100); do
            DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break
            kill -0 "$server" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$server" 2>/dev/null && DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
            cleanups+=("kill $server")
            export DISPLAY=":$number"
            return 0
        fi
        kill "$server" 2>/dev/null || true
    done
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# The titles of the windows on screen (Qt keeps a few unmapped helper windows).
window_names() {
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null || true
    done
}

# Starts the program as the user with its own HOME and XDG_CONFIG_HOME=<home>/config, waits
# for the window, checks that no box is open, presses Exit and expects the program to end
# with status 0 and without a box (a box at the close would keep it running).
run_window_and_exit() {
    local program=$1 home=$2 log=$3
    as_user env -i DISPLAY="$DISPLAY" HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home" PATH=/usr/bin:/bin "$program" >"$log" 2>&1 &
    local pid=$! window=""
    for _ in $(seq 200); do
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"Kestrin V 0.01c"/ && !found {print $1; found = 1}' || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "the window did not open: $(cat "$log")"
    local others
    others=$(window_names | grep -vx 'Kestrin V 0.01c' | grep -v '^$' || true)
    [ -z "$others" ] || fail "another window is open beside the main window: $others"
    # The window may not take keys the moment it appears: press Exit (Alt+E) until it ends.
    local tries
    for tries in $(seq 10); do
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key alt+e 2>/dev/null || true
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    if kill -0 "$pid" 2>/dev/null; then
        local open
        open=$(window_names | tr '\n' ' ')
        kill "$pid"
        fail "the program did not end after Exit (open windows: $open)"
    fi
    wait "$pid" || fail "the program ended with status $?: $(cat "$log")"
}
