#!/bin/sh
# Runs the built program as a screen-reader user meets it: a private Xvfb, a private D-Bus
# session and the accessibility bus, the program with accessibility on, and read-aloud.py
# driving it with the keyboard and reading it through the bus with pyatspi.
#   accessibility.sh <orvanta-program>
# Exits 77 (skipped) only when no X server, session bus or accessibility bus can be started.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-a11y.XXXXXX")
app_pid=""
bus_pid=""
. "$here/xsession.sh"

finish() {
    status=$?
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    # The session bus leads a process group of its own, which holds everything it started:
    # the accessibility bus launcher, that bus and its registry.
    if [ -n "$bus_pid" ]; then
        kill -TERM "-$bus_pid" 2>/dev/null || true
        wait "$bus_pid" 2>/dev/null || true
    fi
    stop_xvfb
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -n "${ORVANTA_REALX_KEEP:-}" ]; then
        cp "$scratch"/*.log "$ORVANTA_REALX_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$scratch"/*.log; do
        [ -s "$log" ] && sed "s|^|$(basename "$log" .log): |" "$log" >&2
    done
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

[ -x /usr/bin/python3 ] || fail "Debian's /usr/bin/python3 is missing"
/usr/bin/python3 -c 'import pyatspi' 2>"$scratch/python.log" ||
    fail "pyatspi does not load in /usr/bin/python3 (Debian package python3-pyatspi)"

start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"

# Everything on the buses keeps its files in the scratch folder, not in the user's home.
mkdir -m 700 "$scratch/runtime"
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/session-bus"
command -v dbus-daemon >/dev/null 2>&1 || skip "no dbus-daemon to run a session bus"
setsid dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$scratch/session-bus.log" 2>&1 &
bus_pid=$!
bus_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; }
wait_for 10 bus_up || skip "no D-Bus session bus came up"
# Field 5 of /proc/<pid>/stat, the process group, is the third after the name's ") ".
[ "$(sed 's/.*) //' "/proc/$bus_pid/stat" | cut -d ' ' -f 3)" = "$bus_pid" ] ||
    fail "the session bus does not lead a process group of its own"

# Asking for the accessibility bus's address starts it (at-spi-bus-launcher, by activation).
timeout 20 dbus-send --session --print-reply --reply-timeout=15000 --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress >"$scratch/a11y-address.log" 2>&1 ||
    skip "the accessibility bus did not start: $(cat "$scratch/a11y-address.log")"
grep -q 'unix:' "$scratch/a11y-address.log" || skip "the accessibility bus gave no address"

env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ACCESSIBILITY QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$scratch/orvanta.log" 2>&1 &
app_pid=$!

/usr/bin/python3 "$here/read-aloud.py" "$app_pid" "$scratch" 2>"$scratch/read-aloud.log" ||
    fail "reading the program through the accessibility bus failed"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
