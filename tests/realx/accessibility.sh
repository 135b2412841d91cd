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
. "$here/xsession.sh"
trap 'finish stop_buses stop_xvfb' EXIT
trap 'exit 1' INT TERM

need_pyatspi
start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"
private_home
start_buses ||
    skip "no session bus with an accessibility bus came up: $(cat "$scratch/a11y-address.log" 2>/dev/null)"
# Field 5 of /proc/<pid>/stat, the process group, is the third after the name's ") ".
[ "$(sed 's/.*) //' "/proc/$bus_pid/stat" | cut -d ' ' -f 3)" = "$bus_pid" ] ||
    fail "the session bus does not lead a process group of its own"

env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ACCESSIBILITY QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$scratch/orvanta.log" 2>&1 &
app_pid=$!

/usr/bin/python3 "$here/read-aloud.py" "$app_pid" "$scratch" 2>"$scratch/read-aloud.log" ||
    fail "reading the program through the accessibility bus failed"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
