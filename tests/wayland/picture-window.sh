#!/bin/sh
# Runs the built program natively in a private headless sway: drive.py opens a file with the
# keyboard, reads the report and the label through the accessibility bus, steps, and presses
# F11 three times with Escape between, with server-side and client-side title bars, at scale 1
# and 2, on one output and with the main window on a second. Then the program is started
# without Qt's Wayland plugin, plainly and with QT_QPA_PLATFORM=wayland: it must come up
# through XWayland.
#   picture-window.sh <orvanta-program> <Qt's plugin folder>
# Exits 77 (skipped) only when sway, wtype or grim is not installed.
set -eu

program=$1
qt_plugins=$2
here=$(cd "$(dirname "$0")" && pwd)
app_id=io.github.orvanta.Orvanta
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-wayland.XXXXXX")
. "$here/../realx/xsession.sh"
. "$here/compositor.sh"
trap 'finish stop_sway stop_buses' EXIT
trap 'exit 1' INT TERM

need sway swaymsg wtype grim
need_pyatspi
[ -d "$qt_plugins/platforms" ] || fail "no Qt plugin folder at $qt_plugins"

private_home
start_sway "$app_id" || fail "sway did not start"
start_buses || fail "no session bus with an accessibility bus came up"

# Two pictures of one-pixel grey stripes, larger than any output here: drawn shrunk by dropping
# pixels, they keep detail down to the device pixel where the program draws at full resolution.
photos="$scratch/photos"
mkdir "$photos"
stripes_jpeg "$photos/a.jpg"
cp "$photos/a.jpg" "$photos/b.jpg"
first=$(ls -U "$photos" | head -n 1)
case "$first" in
a.jpg) second=b.jpg ;;
*) second=a.jpg ;;
esac

/usr/bin/python3 "$here/drive.py" "$program" "$scratch" "$photos/$first" "$photos/$second" \
    2>"$scratch/drive.log" || fail "driving the program in sway failed"

# Without the Wayland plugin: a copy of the program whose qt.conf names a plugin folder that
# has every plugin but the Wayland ones. XWayland lets in only the compositor's user.
nowayland="$scratch/sway-runtime/nowayland"
mkdir -p "$nowayland/bin" "$nowayland/plugins/platforms"
cp "$program" "$nowayland/bin/orvanta"
printf '[Paths]\nPlugins=../plugins\n' >"$nowayland/bin/qt.conf"
for folder in "$qt_plugins"/*; do
    case "${folder##*/}" in
    platforms | wayland-*) ;;
    *) ln -s "$folder" "$nowayland/plugins/${folder##*/}" ;;
    esac
done
for plugin in "$qt_plugins"/platforms/*; do
    case "${plugin##*/}" in
    *wayland*) ;;
    *) ln -s "$plugin" "$nowayland/plugins/platforms/" ;;
    esac
done
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$nowayland"
swaymsg exec "echo \$DISPLAY >$scratch/sway-runtime/display" >/dev/null
wait_for 10 test -s "$scratch/sway-runtime/display" || fail "sway says nothing of its X display"
display=$(cat "$scratch/sway-runtime/display")

shell_of_main_window() { /usr/bin/python3 "$here/sway.py" shell "$1"; }
# Started on the first output, which is at 0,0.
swaymsg focus output HEADLESS-1 >/dev/null
for chosen in "" wayland; do
    (cd / && exec env -u QT_SCALE_FACTOR QT_QPA_PLATFORM="$chosen" DISPLAY="$display" \
        WAYLAND_DISPLAY="$WAYLAND_DISPLAY" XDG_SESSION_TYPE=wayland \
        sh -c 'if [ "$(id -u)" -eq 0 ]; then
                   exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$1" \
                       XDG_RUNTIME_DIR="$1" "$1/nowayland/bin/orvanta"
               fi
               exec env HOME="$1" XDG_RUNTIME_DIR="$1" "$1/nowayland/bin/orvanta"' \
        sh "$scratch/sway-runtime") >"$scratch/nowayland.log" 2>&1 &
    app_pid=$!
    shows_main_window() { [ -n "$(shell_of_main_window "$app_pid")" ]; }
    wait_for 20 shows_main_window ||
        fail "without the Wayland plugin (QT_QPA_PLATFORM=$chosen) no main window came up"
    [ "$(shell_of_main_window "$app_pid")" = xwayland ] ||
        fail "without the Wayland plugin the main window is $(shell_of_main_window "$app_pid")"
    grep -q 'Could not find the Qt platform plugin "wayland"' "$scratch/nowayland.log" ||
        fail "the copy without the plugin found a Wayland plugin after all"
    echo "without qt6-wayland, QT_QPA_PLATFORM=${chosen:-(unset)}: runs through XWayland"
    if [ -z "$chosen" ]; then
        # The check for full resolution that drive.py makes must tell this apart: at scale 2,
        # through XWayland, the preview of the stripes is drawn at half resolution.
        swaymsg output HEADLESS-1 enable resolution 1920x1080 scale 2 >/dev/null
        /usr/bin/python3 "$here/sway.py" open "$app_pid" "$photos/$first" \
            2>"$scratch/open.log" || fail "the Open by the keyboard through XWayland"
        half_resolution() {
            area=$(/usr/bin/python3 "$here/sway.py" area "$app_pid")
            [ -n "$area" ] || return 1
            grim -t ppm -o HEADLESS-1 "$scratch/xwayland.ppm"
            ! counts=$(/usr/bin/python3 "$here/../realx/edges.py" "$scratch/xwayland.ppm" $area) &&
                [ "${counts#* }" -ge 100 ]
        }
        wait_for 20 half_resolution ||
            fail "through XWayland at scale 2 the preview is not seen at half resolution ($counts)"
        echo "  and at scale 2 drawn at half resolution: $counts edges inside device-pixel pairs"
    fi
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
done
cat "$scratch/drive.log" >&2
echo ok
