#!/bin/sh
# The picture window on X11 with two monitors (a primary 1920 x 1080 and a 1280 x 1024 one right
# of it) at scale 1 and 2 (QT_SCALE_FACTOR): Open with the keyboard, then with the main window on
# each monitor F11 three times with Escape between. Each time the outer rectangle, frame
# included, must be the monitor's width - 10 by height - 50 points, one point in from the
# monitor's corner, the same at every F11; at scale 2 the picture window must be drawn at full
# resolution.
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

picture_window() { windows_of_program '^Picture --> ' | head -n 1 | grep .; }
no_picture_window() { ! picture_window; }

# shown_windows: the program's shown windows, each as its id and caption.
shown_windows() {
    for shown in $(windows_of_program .); do
        printf '%s "%s" ' "$shown" "$(xdotool getwindowname "$shown" 2>&1)"
    done
}

# client WINDOW: sets X, Y, WIDTH and HEIGHT to the window's place on the screen and its size,
# in device pixels. xdotool's getwindowgeometry adds the window's offset inside the window
# manager's frame twice (it translates the offset, not the corner), so xwininfo says.
client() {
    eval "$(xwininfo -id "$1" | sed -n -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)$/X=\1/p' \
        -e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)$/Y=\1/p' \
        -e 's/^ *Width: *\([0-9]*\)$/WIDTH=\1/p' -e 's/^ *Height: *\([0-9]*\)$/HEIGHT=\1/p')"
}

# outer WINDOW: "X Y WIDTH HEIGHT" of the window with the frame the window manager put
# around it, in device pixels; leaves the frame's sides in left, right, top and bottom.
outer() {
    client "$1"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
    [ -n "$extents" ] || extents=0,0,0,0
    IFS=, read -r left right top bottom <<EXTENTS
$extents
EXTENTS
    echo "$((X - left)) $((Y - top)) $((WIDTH + left + right)) $((HEIGHT + top + bottom))"
}

# settled COMMAND...: the command's output once three readings 0.3 s apart agree (10 s at
# most), so that a window still being mapped and framed is not measured.
settled() {
    previous=""
    same=0
    tries=0
    while [ "$tries" -lt 33 ]; do
        now=$("$@" 2>/dev/null || true)
        if [ -n "$now" ] && [ "$now" = "$previous" ]; then
            same=$((same + 1))
            [ "$same" -ge 2 ] && { echo "$now"; return 0; }
        else
            same=0
        fi
        previous=$now
        sleep 0.3
        tries=$((tries + 1))
    done
    return 1
}

activate() {
    if [ -n "$wm_pid" ]; then
        xdotool windowactivate --sync "$1"
    else
        xdotool windowfocus --sync "$1"
    fi
}

open_by_keyboard() {
    window=$(main_window)
    dialog_window() { windows_of_program '^Open$' | head -n 1 | grep .; }
    tries=0
    until dialog_window >/dev/null; do
        [ "$tries" -lt 3 ] || fail "Ctrl+O opened no file dialog"
        activate "$window"
        xdotool key ctrl+o
        wait_for 20 dialog_window || true
        tries=$((tries + 1))
    done
    dialog=$(dialog_window)
    activate "$dialog"
    dialog_gone() { ! windows_of_program '^Open$' | grep -qx "$dialog"; }
    type_path "$1" dialog_gone
    # As a user does, F11 waits for the file to be shown: pressed while the Open still waits for
    # the report, it would find no file yet.
    wait_for 30 preview_shown || fail "the opened picture did not appear in the preview"
}

# preview_shown: the preview (184 x 129 points at 89, 0 in the main window, the picture in its
# top 122 rows) shows the stripes. Not painted yet, it can still show the file dialog that was
# over it, which is not plain either.
preview_shown() {
    client "$(main_window)"
    screenshot "$scratch/preview.ppm"
    /usr/bin/python3 "$here/stripes.py" "$scratch/preview.ppm" $((X + 89 * scale)) "$Y" \
        $((184 * scale)) $((100 * scale))
}

# run_case WM SCALE: one start of the program, both monitors.
run_case() {
    wm=$1
    scale=$2
    env -u QT_SCREEN_SCALE_FACTORS -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
        "$program" >"$scratch/orvanta.log" 2>&1 &
    app_pid=$!
    wait_for 60 main_window || fail "the main window did not appear"
    open_by_keyboard "$picture"
    main=$(main_window)
    for monitor in "0 0 1920 1080 primary" "1920 0 1280 1024 second"; do
        set -- $monitor
        mx=$1 my=$2 mw=$3 mh=$4 name=$5
        xdotool windowmove --sync "$main" $((mx + 100)) $((my + 100)) || true
        on_monitor() { [ "$(outer "$main" | cut -d ' ' -f 1)" -ge "$mx" ]; }
        # The move's notification reaches the program before any key typed after it, so F11
        # finds the main window on its new screen without waiting for anything more.
        wait_for 10 on_monitor || fail "the main window did not move onto the $name monitor"
        expected="$((mx + scale)) $((my + scale)) $((mw - 10 * scale)) $((mh - 50 * scale))"
        seen=""
        for showing in 1 2 3; do
            activate "$main"
            xdotool key F11
            wait_for 30 picture_window || fail "F11 showed no picture window"
            large=$(picture_window)
            rect=$(settled outer "$large") || fail "the picture window did not settle"
            [ "$showing" -eq 1 ] && first=$rect
            [ "$rect" = "$first" ] ||
                fail "$wm, scale $scale, $name monitor: F11 $showing gave $rect, the first $first"
            # The frame is exactly where the program asked, placed by the program alone and by
            # each window manager at scale 1. Qt knows the frame only in whole points: at scale
            # 2 a frame side of an odd number of pixels is taken as one pixel wider than it is,
            # which leaves the window up to a pixel further in and up to two smaller.
            if [ "$wm" = none ] || [ "$scale" -eq 1 ]; then
                [ "$rect" = "$expected" ] ||
                    fail "$wm, scale $scale, $name monitor, F11 $showing: outer $rect, not $expected"
            else
                set -- $rect $expected
                [ "$1" -ge "$5" ] && [ "$1" -le $(($5 + 1)) ] &&
                    [ "$2" -ge "$6" ] && [ "$2" -le $(($6 + 1)) ] &&
                    [ "$3" -le "$7" ] && [ "$3" -ge $(($7 - 2)) ] &&
                    [ "$4" -le "$8" ] && [ "$4" -ge $(($8 - 2)) ] ||
                    fail "$wm, scale $scale, $name monitor, F11 $showing: outer $rect, not $expected"
            fi
            if [ "$scale" -eq 2 ] && [ "$showing" -eq 3 ]; then
                screenshot "$scratch/screen.ppm"
                # The client area, where the picture is.
                client "$large"
                counts=$(/usr/bin/python3 "$here/edges.py" "$scratch/screen.ppm" "$X" "$Y" \
                    "$WIDTH" "$HEIGHT") ||
                    fail "$wm, scale 2, $name monitor: drawn at half resolution ($counts)"
                seen=", full resolution (${counts% *} of ${counts#* } edges inside pairs)"
            fi
            activate "$large"
            if [ "$wm" = none ] && [ "$showing" -eq 3 ]; then
                # A window manager may frame a window again without touching it (openbox adds
                # its grip once the window can be resized): said as a window manager says it,
                # a title bar 20 points high must be made room for inside the same rectangle.
                xprop -id "$large" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS \
                    "0, 0, $((20 * scale)), 0"
                made_room() {
                    client "$large"
                    [ "$X $Y $WIDTH $HEIGHT" = "$1 $(($2 + 20 * scale)) $3 $(($4 - 20 * scale))" ]
                }
                wait_for 10 made_room $expected ||
                    fail "scale $scale, $name monitor: a frame that came later took no room" \
                        "(client $X $Y $WIDTH $HEIGHT, outer wanted $expected)"
            fi
            if [ "$wm" != none ] && [ "$showing" -eq 3 ]; then
                # Its size is fixed only until it is active (GNOME maximizes a window that covers
                # most of its monitor and can be resized): the user can still maximize it, with a
                # double-click on its title bar.
                outer "$large" >/dev/null # for the title bar's height, $top
                set -- $rect
                xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + top / 2)) \
                    click --repeat 2 --delay 80 1
                maximized() {
                    state=$(xprop -id "$large" _NET_WM_STATE)
                    case "$state" in *MAXIMIZED_VERT*MAXIMIZED_HORZ* | *MAXIMIZED_HORZ*MAXIMIZED_VERT*) ;;
                    *) return 1 ;;
                    esac
                }
                wait_for 20 maximized ||
                    fail "$wm, scale $scale, $name monitor: a double-click on the title bar did not" \
                        "maximize the picture window"
            fi
            xdotool key Escape
            wait_for 10 no_picture_window ||
                fail "$wm, scale $scale, $name monitor, F11 $showing: Escape did not close the" \
                    "picture window $large (the keyboard's window: $(xdotool getwindowfocus 2>&1);" \
                    "shown: $(shown_windows))"
        done
        echo "X11, window manager $wm, scale $scale, main on the $name monitor: outer at F11 1" \
            "$(echo "$first" | awk '{print $3 "x" $4 " at " $1 "," $2}'), at F11 3" \
            "$(echo "$rect" | awk '{print $3 "x" $4 " at " $1 "," $2}') device pixels$seen"
    done
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
    stop_program
}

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
    for scale in 1 2; do
        run_case "$wm" "$scale"
    done
    stop_window_manager
done
echo ok
