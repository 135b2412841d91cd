# Shared by the Wayland scripts: a private headless sway. Sourced after tests/realx/xsession.sh,
# whose waits it uses; expects $scratch to be a folder of the caller's own. sway will not run as
# root, so as root it runs as the unprivileged "nobody".

sway_pid=""
held_keyboard_pid=""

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
    wait_for 10 swaymsg -t get_outputs && hold_keyboard
}

# hold_keyboard: a virtual keyboard that stays for the whole session, as a real one does. With
# no input devices, the seat's only keyboards would be those of each wtype, gone when it ends:
# the seat then has no keyboard, every client drops its keyboard object, and a key typed next
# reaches a client only once it has asked for a new one. A program busy at that moment never
# gets the key. This wtype types what its standard input brings: nothing, until it is closed.
hold_keyboard() {
    mkfifo "$sway_runtime/held-keyboard"
    wtype - <"$sway_runtime/held-keyboard" >"$scratch/held-keyboard.log" 2>&1 &
    held_keyboard_pid=$!
    exec 9>"$sway_runtime/held-keyboard"
    has_keyboard() { swaymsg -t get_inputs | grep -q '"type": "keyboard"'; }
    wait_for 10 has_keyboard
}

release_keyboard() {
    if [ -n "$held_keyboard_pid" ]; then
        exec 9>&-
        wait_for 10 sh -c "! kill -0 $held_keyboard_pid 2>/dev/null" ||
            kill "$held_keyboard_pid" 2>/dev/null || true
        wait "$held_keyboard_pid" 2>/dev/null || true
        held_keyboard_pid=""
    fi
}

stop_sway() {
    release_keyboard
    if [ -n "$sway_pid" ]; then
        # sway exits on this itself; its Xwayland goes with it.
        swaymsg exit >/dev/null 2>&1 || kill "$sway_pid" 2>/dev/null || true
        wait_for 10 sh -c "! kill -0 $sway_pid 2>/dev/null" || kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
        sway_pid=""
held_keyboard_pid=""
    fi
}
