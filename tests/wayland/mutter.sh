#!/bin/sh
# Runs the built program natively in private headless mutters, GNOME's compositor (mutter.py
# says which cases), on a private session bus with the accessibility bus.
#   mutter.sh <orvanta-program>
# Exits 77 (skipped) only when mutter is not installed.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-mutter.XXXXXX")
. "$here/../realx/xsession.sh"
trap 'finish stop_buses' EXIT
trap 'exit 1' INT TERM

need mutter cjpeg
need_pyatspi
private_home
start_buses || fail "no session bus with an accessibility bus came up"

# Typed through mutter's virtual keyboard: a path of lower-case letters only.
photos="$scratch/photos"
mkdir "$photos"
stripes_jpeg "$photos/stripes.jpg"

/usr/bin/python3 "$here/mutter.py" "$program" "$scratch" "$photos/stripes.jpg" \
    2>"$scratch/drive.log" || fail "driving the program in mutter failed"
cat "$scratch/drive.log" >&2
echo ok
