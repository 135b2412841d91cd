# Shared by the real-X scripts: a private Xvfb, screenshots and bounded waits.
# Sourced; expects $scratch to be a folder of the caller's own.

xvfb_pid=""

# Starts Xvfb on the first free display from :99 on and exports DISPLAY; fails when none starts.
start_xvfb() {
    size=${1:-1280x1024x24}
    command -v Xvfb >/dev/null 2>&1 || return 1
    number=99
    while [ "$number" -lt 140 ]; do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
            Xvfb ":$number" -screen 0 "$size" -nolisten tcp -noreset \
                >"$scratch/xvfb-$number.log" 2>&1 &
            xvfb_pid=$!
            # Another server may have taken the number meanwhile: the lock names the owner.
            if wait_for 10 xdpyinfo -display ":$number" &&
                [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
                export DISPLAY=":$number"
                return 0
            fi
            kill "$xvfb_pid" 2>/dev/null || true
            wait "$xvfb_pid" 2>/dev/null || true
            xvfb_pid=""
        fi
        number=$((number + 1))
    done
    return 1
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or time is up.
wait_for() {
    limit=$(($1 * 10))
    shift
    tries=0
    while [ "$tries" -lt "$limit" ]; do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# screenshot FILE: the whole screen as PNG.
screenshot() {
    xwd -root -silent >"$scratch/screen.xwd"
    convert "xwd:$scratch/screen.xwd" "png:$1"
}
