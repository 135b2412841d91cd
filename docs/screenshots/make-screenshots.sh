#!/bin/sh
# Makes the screenshots of the README and docs/desktops.md: the main window with a picture open
# at scale 1, at scale 2, and under a dark desktop palette (a KDE colour scheme, which Qt
# follows by itself).
#   make-screenshots.sh <orvanta-program> [<output-folder>]
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-shots.XXXXXX")
. "$here/../../tests/realx/xsession.sh"
trap 'stop_program; stop_xvfb; rm -rf "$scratch"' EXIT

start_xvfb 1920x1200x24 || { echo "Xvfb could not start" >&2; exit 1; }

mkdir "$scratch/Pictures"
photo="$scratch/Pictures/sunset.jpg"
convert -size 640x480 gradient:'#f6b26b-#3d2a6b' \
    -fill '#ffe08a' -draw 'circle 420,300 420,250' \
    -fill '#1f3b2c' -draw 'polygon 0,480 0,380 160,300 330,390 470,330 640,400 640,480' \
    -quality 92 "$photo"

cat >"$scratch/kdeglobals" <<'COLOURS'
[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241
[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
COLOURS

# shoot NAME [VAR=VALUE...]: starts the program with the environment given, opens the photo
# through the dialog, and saves the window as NAME.png.
shoot() {
    name=$1
    shift
    mkdir -p -m 700 "$scratch/runtime" "$scratch/home/.config"
    env -u QT_SCALE_FACTOR QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/runtime" \
        HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$@" "$program" \
        >"$scratch/$name.log" 2>&1 &
    app_pid=$!
    wait_for 20 main_window
    window=$(main_window)
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+o
    sleep 1.5
    xdotool type --delay 15 "$photo"
    xdotool key Return
    sleep 1
    # A completion list may have taken the first Return.
    if [ "$(windows_of_program . | wc -l)" -gt 1 ]; then xdotool key Return; fi
    sleep 2
    xdotool mousemove 5 5
    sleep 0.3
    import -window "$window" "$scratch/$name.png"
    convert "$scratch/$name.png" -strip -define png:compression-level=9 "$out/$name.png"
    stop_program
}

shoot scale-1
shoot scale-2 QT_SCALE_FACTOR=2
cp "$scratch/kdeglobals" "$scratch/home/.config/kdeglobals"
shoot dark XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 QT_QPA_PLATFORMTHEME=kde
ls -l "$out"/*.png
