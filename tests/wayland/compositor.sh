# Shared by the Wayland scripts: a private headless sway, a private session bus with the
# accessibility bus, and bounded waits. Sourced; expects $scratch to be a folder of the
# caller's own. sway will not run as root, so as root it runs as the unprivileged "nobody".

sway_pid=""
bus_pid=""

# start_sway: starts sway on the headless backend with one output, HEADLESS-1, and exports
# WAYLAND_DISPLAY (an absolute path) and SWAYSOCK; fails when it does not come up.
# The program's windows float, so that the sizes it gives them hold.
start_sway() {
    command -v sway >/dev/null 2>&1 || return 1
    sway_runtime="$scratch/sway-runtime"
    mkdir -m 700 "$sway_runtime"
    cat >"$sway_runtime/config" <<CONFIG
for_window [app_id="$1"] floating enable
CONFIG
    if [ "$(id -u)" -eq 0 ]; then
        chmod 711 "$scratch"
        chown -R 65534:65534 "$sway_runtime"
    fi
    runner=""
    [ "$(id -u)" -eq 0 ] && runner="setpriv --reuid=65534 --regid=65534 --clear-groups"
    # Started from / so that the unprivileged user need not enter the caller's folder.
    (cd / && exec env -i PATH=/usr/bin:/bin HOME="$sway_runtime" XDG_RUNTIME_DIR="$sway_runtime" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        $runner sway -c "$sway_runtime/config") >"$scratch/sway.log" 2>&1 &
    sway_pid=$!
    sway_socket() { ls "$sway_runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1 | grep .; }
    wayland_socket() { ls "$sway_runtime"/wayland-* 2>/dev/null | grep -v lock | head -n 1 | grep .; }
    wait_for 15 sway_socket && wait_for 15 wayland_socket || return 1
    export SWAYSOCK="$(sway_socket)" WAYLAND_DISPLAY="$(wayland_socket)"
    wait_for 10 swaymsg -t get_outputs
}

stop_sway() {
    if [ -n "$sway_pid" ]; then
        # sway exits on this itself; its Xwayland goes with it.
        swaymsg exit >/dev/null 2>&1 || kill "$sway_pid" 2>/dev/null || true
        wait_for 10 sh -c "! kill -0 $sway_pid 2>/dev/null" || kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
        sway_pid=""
    fi
}

# start_buses: a private session bus and, through it, the accessibility bus; exports
# DBUS_SESSION_BUS_ADDRESS. Fails when either does not come up.
start_buses() {
    command -v dbus-daemon >/dev/null 2>&1 || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/session-bus"
    setsid dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
        >"$scratch/session-bus.log" 2>&1 &
    bus_pid=$!
    bus_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; }
    wait_for 10 bus_up || return 1
    timeout 20 dbus-send --session --print-reply --reply-timeout=15000 --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress >"$scratch/a11y-address.log" 2>&1 &&
        grep -q 'unix:' "$scratch/a11y-address.log"
}

# The session bus leads a process group of its own, which holds everything it started.
stop_buses() {
    if [ -n "$bus_pid" ]; then
        kill -TERM "-$bus_pid" 2>/dev/null || true
        wait "$bus_pid" 2>/dev/null || true
        bus_pid=""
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
