#!/bin/sh
# The program started with no desktop to show its windows on (no DISPLAY, no WAYLAND_DISPLAY,
# as on a server or over ssh) says so in one line on standard error and ends with a failure,
# instead of Qt's advice to reinstall it.
#   no-desktop.sh <orvanta-program>
set -u
program=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-nodesktop.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=tty \
    timeout 120 "$program" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
[ "$status" -ne 124 ] || fail "the program was still running after 120 s"
[ "$status" -ne 0 ] || fail "the program ended with status 0"
[ ! -s "$scratch/out" ] || fail "it wrote to standard output: $(cat "$scratch/out")"
[ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "not one line on standard error: $(cat "$scratch/err")"
wanted="orvanta: needs an X11 or Wayland desktop session to show its windows, and neither \
DISPLAY nor WAYLAND_DISPLAY is set"
[ "$(cat "$scratch/err")" = "$wanted" ] || fail "it said: $(cat "$scratch/err")"
echo "status $status: $(cat "$scratch/err")"
