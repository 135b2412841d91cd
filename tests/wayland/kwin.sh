#!/bin/sh
# Runs the built program natively in private virtual KWins, KDE Plasma's compositor (kwin.py
# says which cases), on a private session bus with the accessibility bus.
#   kwin.sh <orvanta-program>
# Exits 77 (skipped) only when KWin is not installed.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-kwin.XXXXXX")
. "$here/../realx/xsession.sh"
trap 'finish stop_buses' EXIT
trap 'exit 1' INT TERM

need kwin_wayland cjpeg
need_pyatspi
private_home
start_buses || fail "no session bus with an accessibility bus came up"

photos="$scratch/photos"
mkdir "$photos"
stripes_jpeg "$photos/stripes.jpg"

/usr/bin/python3 "$here/kwin.py" "$program" "$scratch" "$photos/stripes.jpg" \
    2>"$scratch/drive.log" || fail "driving the program in KWin failed"
cat "$scratch/drive.log" >&2
echo ok
