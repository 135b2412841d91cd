#!/bin/sh
# The X servers and window managers for screens.py, which runs the program in each at scale 1
# and 2 (QT_SCALE_FACTOR) and checks the picture window on two monitors.
#   screens.sh <orvanta-program> [monitors|outputs]
# "monitors" (the default): RandR monitors of one Xvfb screen, without a window manager and
# framed by openbox, which reads them through Xinerama. "outputs": real RandR outputs of an
# Xvnc server, as a VNC viewer lays them out, framed by openbox and by the window managers built
# on GTK (metacity, xfwm4, and mutter as GNOME's X11 window manager), which see outputs only.
# Exits 77 (skipped) only when no X server can be started or a tool or window manager is missing.
set -eu

program=$1
layout=${2:-monitors}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-screens.XXXXXX")
xvnc_pid=""
. "$here/xsession.sh"

# start_xvnc: an Xvnc server on the first free display from :99 on, reached only through a Unix
# socket of its own, with the two monitors as outputs VNC-0 and VNC-1; exports DISPLAY.
start_xvnc() {
    number=99
    while [ "$number" -lt 140 ]; do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
            Xvnc ":$number" -geometry 1920x1080 -depth 24 -SecurityTypes None -rfbport -1 \
                -rfbunixpath "$scratch/vnc" -nolisten tcp -noreset \
                >"$scratch/xvnc-$number.log" 2>&1 &
            xvnc_pid=$!
            if wait_for 10 xdpyinfo -display ":$number" &&
                [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvnc_pid" ]; then
                export DISPLAY=":$number"
                wait_for 10 test -S "$scratch/vnc" || return 1
                /usr/bin/python3 "$here/vnc-screens.py" "$scratch/vnc" 1920x1080+0+0 \
                    1280x1024+1920+0 || return 1
                xrandr --output VNC-0 --primary
                return 0
            fi
            stop_xvnc
        fi
        number=$((number + 1))
    done
    return 1
}

stop_xvnc() { end_process xvnc_pid; }
trap 'finish stop_window_manager stop_buses stop_xvfb stop_xvnc' EXIT
trap 'exit 1' INT TERM

case "$layout" in
monitors)
    need xrandr openbox
    start_xvfb 3200x1080x24 || skip "Xvfb could not start a display (:99 to :139 tried)"
    xrandr --setmonitor '*primary' 1920/508x1080/286+0+0 screen >/dev/null
    xrandr --setmonitor second 1280/339x1024/271+1920+0 none >/dev/null
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] ||
        fail "Xvfb did not take two monitors: $(xrandr --listmonitors)"
    window_managers="none openbox"
    ;;
outputs)
    need xrandr Xvnc openbox metacity xfwm4 mutter dbus-daemon
    start_xvnc || skip "Xvnc could not start a display with two outputs (:99 to :139 tried)"
    [ "$(xrandr | grep -c ' connected')" -eq 2 ] ||
        fail "Xvnc did not take two outputs: $(xrandr)"
    window_managers="openbox metacity xfwm4 mutter"
    ;;
*)
    fail "no such layout: $layout (monitors or outputs)"
    ;;
esac

private_home
photos="$scratch/photos"
mkdir "$photos"
picture="$photos/stripes.jpg"
stripes_jpeg "$picture"

# The GTK window managers keep their settings on the session bus (xfwm4 through xfconfd, which
# the bus starts): a private one, with a private home, for them alone.
if [ "$layout" = outputs ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/session-bus"
    setsid dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
        >"$scratch/session-bus.log" 2>&1 &
    bus_pid=$!
    bus_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; }
    wait_for 20 bus_up || fail "no private session bus came up"
fi
for wm in $window_managers; do
    case "$wm" in
    # Without a window manager, the frame the test gives a window is read as one's.
    none) set -- && xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_FRAME_EXTENTS ;;
    openbox) set -- openbox --sm-disable ;;
    metacity) set -- metacity --sm-disable --no-composite ;;
    xfwm4) set -- xfwm4 --compositor=off --sm-client-disable ;;
    mutter) set -- mutter --x11 --sm-disable ;;
    esac
    [ $# -eq 0 ] || start_window_manager "$@" || fail "$wm did not come up and manage a window"
    /usr/bin/python3 "$here/screens.py" "$program" "$scratch" "$picture" "$wm" \
        2>>"$scratch/screens.log" || fail "the picture window under window manager $wm"
    stop_window_manager
done
echo ok
