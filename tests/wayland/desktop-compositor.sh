#!/bin/sh
# Runs the built program natively in private compositors of a desktop, on a private session bus
# with the accessibility bus: headless mutters (GNOME) or virtual KWins (KDE Plasma); mutter.py
# and kwin.py say which cases.
#   desktop-compositor.sh mutter|kwin <orvanta-program>
# Exits 77 (skipped) only when that compositor is not installed or cannot start here (the
# driver says why and exits 77).
set -eu

compositor=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-$compositor.XXXXXX")
. "$here/../realx/xsession.sh"
trap 'finish stop_buses' EXIT
trap 'exit 1' INT TERM

case $compositor in
mutter) need mutter cjpeg ;;
kwin) need kwin_wayland cjpeg ;;
*) fail "no such compositor: $compositor" ;;
esac
need_pyatspi
private_home
start_buses || fail "no session bus with an accessibility bus came up"

# Typed through the compositor's virtual keyboard: a path of lower-case letters only.
photos="$scratch/photos"
mkdir "$photos"
stripes_jpeg "$photos/stripes.jpg"

status=0
/usr/bin/python3 "$here/$compositor.py" "$program" "$scratch" "$photos/stripes.jpg" \
    2>"$scratch/drive.log" || status=$?
[ "$status" -ne 77 ] || skip "$(sed -n 's/^SKIP: //p' "$scratch/drive.log" | tail -n 1)"
[ "$status" -eq 0 ] || fail "driving the program in $compositor failed"
cat "$scratch/drive.log" >&2
echo ok
