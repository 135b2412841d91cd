#!/bin/sh
# Runs the built program with Debian's screen reader as a blind user meets it: a private Xvfb
# framed by openbox, a private D-Bus session with the accessibility bus, Orca speaking to a
# speech-dispatcher that writes instead of sounding, and screen-reader.py typing the keys and
# checking what Orca says.
#   screen-reader.sh <orvanta-program>
# Exits 77 (skipped) where Orca or speech-dispatcher is not installed, or no X server or
# accessibility bus can be started.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-orca.XXXXXX")
. "$here/xsession.sh"
trap 'finish stop_window_manager stop_buses stop_xvfb' EXIT
trap 'exit 1' INT TERM

need orca speech-dispatcher openbox xdotool convert
need_pyatspi
start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"
private_home
start_buses || skip "no session bus with an accessibility bus came up:" \
    "$(cat "$scratch/a11y-address.log" 2>/dev/null)"
start_window_manager openbox --sm-disable || fail "openbox did not come up and manage a window"

/usr/bin/python3 "$here/screen-reader.py" "$program" "$scratch" 2>"$scratch/screen-reader.log" ||
    fail "the walk with Orca failed"
