#!/bin/sh
# The picture window on X11 with two monitors (a primary 1920 x 1080 and a 1280 x 1024 one right
# of it, RandR monitors of one Xvfb screen), without a window manager and with openbox framing
# the windows, at scale 1 and 2 (QT_SCALE_FACTOR): Open with the keyboard, then with the main
# window on each monitor F11 three times with Escape between. Each time the outer rectangle,
# frame included, must be the monitor's width - 10 by height - 50 points, inside the monitor
# (one point in from its corner where no window manager moves it); at scale 2 the picture
# window must be drawn at full resolution.
#   screens.sh <orvanta-program>
# Exits 77 (skipped) only when no X server can be started or xrandr or openbox is missing.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-screens.XXXXXX")
wm_pid=""
. "$here/xsession.sh"

stop_wm() {
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
        wm_pid=""
    fi
}
trap 'finish stop_wm stop_xvfb' EXIT
trap 'exit 1' INT TERM

need xrandr openbox
start_xvfb 3200x1080x24 || skip "Xvfb could not start a display (:99 to :139 tried)"
xrandr --setmonitor '*primary' 1920/508x1080/286+0+0 screen >/dev/null
xrandr --setmonitor second 1280/339x1024/271+1920+0 none >/dev/null
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] ||
    fail "Xvfb did not take two monitors: $(xrandr --listmonitors)"

private_home
photos="$scratch/photos"
mkdir "$photos"
picture="$photos/stripes.jpg"
stripes_jpeg "$picture"

picture_window() { windows_of_program '^Picture --> ' | head -n 1 | grep .; }
no_picture_window() { ! picture_window; }

# outer WINDOW: "X Y WIDTH HEIGHT" of the window with the frame the window manager put
# around it, in device pixels.
outer() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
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
        wait_for 5 dialog_window || true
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

# preview_shown: the preview (184 x 129 points at 89, 0 in the main window) shows the stripes,
# not the window's plain colour.
preview_shown() {
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    xwd -root -silent >"$scratch/preview.xwd"
    deviation=$(convert "xwd:$scratch/preview.xwd" -crop \
        "$((184 * scale))x$((129 * scale))+$((X + 89 * scale))+$Y" +repage -colorspace gray \
        -format '%[fx:standard_deviation]' info:)
    awk -v deviation="$deviation" 'BEGIN { exit !(deviation > 0.1) }'
}

# run_case WM SCALE: one start of the program, both monitors.
run_case() {
    wm=$1
    scale=$2
    env -u QT_SCREEN_SCALE_FACTORS -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
        "$program" >"$scratch/orvanta.log" 2>&1 &
    app_pid=$!
    wait_for 20 main_window || fail "the main window did not appear"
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
            wait_for 10 picture_window || fail "F11 showed no picture window"
            large=$(picture_window)
            rect=$(settled outer "$large") || fail "the picture window did not settle"
            [ "$showing" -eq 1 ] && first=$rect
            [ "${rect#* * }" = "${first#* * }" ] ||
                fail "$wm, scale $scale, $name monitor: F11 $showing gave $rect, the first $first"
            set -- $rect
            # Placed by the program alone, the frame is exactly where it asked. openbox takes
            # the client's position that Qt asks for as the frame's, so where Qt already knew
            # the frame, openbox's frame comes lower and to the right by the frame's own width,
            # still inside the monitor.
            if [ "$wm" = none ]; then
                [ "$rect" = "$expected" ] ||
                    fail "scale $scale, $name monitor, F11 $showing: outer $rect, not $expected"
            else
                # Qt knows the frame in whole points: at scale 2 a frame side of an odd number
                # of pixels is taken as up to one pixel wider than it is.
                set -- $rect ${expected#* * }
                [ "$3" -le "$5" ] && [ "$3" -ge $(($5 - 2 * (scale - 1))) ] &&
                    [ "$4" -le "$6" ] && [ "$4" -ge $(($6 - 2 * (scale - 1))) ] ||
                    fail "openbox, scale $scale, $name monitor: outer size $3 $4, not $5 $6"
                [ "$1" -ge "$mx" ] && [ "$2" -ge "$my" ] && [ $(($1 + $3)) -le $((mx + mw)) ] &&
                    [ $(($2 + $4)) -le $((my + mh)) ] ||
                    fail "openbox, scale $scale: the window $rect passes the $name monitor"
            fi
            if [ "$scale" -eq 2 ] && [ "$showing" -eq 3 ]; then
                xwd -root -silent >"$scratch/screen.xwd"
                convert "xwd:$scratch/screen.xwd" "ppm:$scratch/screen.ppm"
                # The client area, where the picture is.
                eval "$(xdotool getwindowgeometry --shell "$large")"
                counts=$(/usr/bin/python3 "$here/edges.py" "$scratch/screen.ppm" "$X" "$Y" \
                    "$WIDTH" "$HEIGHT") ||
                    fail "$wm, scale 2, $name monitor: drawn at half resolution ($counts)"
                seen=", full resolution (${counts% *} of ${counts#* } edges inside pairs)"
            fi
            activate "$large"
            xdotool key Escape
            wait_for 10 no_picture_window || fail "Escape did not close the picture window"
        done
        echo "X11, window manager $wm, scale $scale, main on the $name monitor: outer at F11 1" \
            "$(echo "$first" | awk '{print $3 "x" $4 " at " $1 "," $2}'), at F11 3" \
            "$(echo "$rect" | awk '{print $3 "x" $4 " at " $1 "," $2}') device pixels$seen"
    done
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
    stop_program
}

for scale in 1 2; do
    run_case none "$scale"
done
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' ||
    fail "openbox did not come up"
for scale in 1 2; do
    run_case openbox "$scale"
done
echo ok
