#!/bin/sh
# Runs the built program in a real X server as a person would: Ctrl+O, types a JPEG's path in
# the file dialog, checks the preview on screen and the report through the clipboard, then
# steps on with Alt+Right and checks that the file's name changed on screen.
#   open-and-step.sh <orvanta-program>
# Exits 77 (skipped) only when no X server can be started.
set -eu

program=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-realx.XXXXXX")
. "$here/xsession.sh"
trap 'finish stop_xvfb' EXIT
trap 'exit 1' INT TERM

start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"

# Two pictures of one colour each: the first is shrunk by the fit rule into the 184 x 129
# preview (640 x 480 gives 171 x 129), the second fits and is shown at its own size.
photos="$scratch/photos"
mkdir "$photos"
convert -size 640x480 'xc:rgb(200,40,40)' -quality 95 "$photos/red.jpg"
convert -size 40x30 'xc:rgb(40,60,200)' -quality 95 "$photos/blue.jpg"
# The program lists a folder in the directory's own order, so the file opened is the one the
# directory gives first and Alt+Right must then go to the other.
first=$(ls -U "$photos" | head -n 1)
case "$first" in
red.jpg) second=blue.jpg ;;
*) second=red.jpg ;;
esac

private_home
env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORM=xcb \
    "$program" >"$scratch/orvanta.log" 2>&1 &
app_pid=$!

wait_for 20 main_window || fail "the main window did not appear"
window=$(main_window)
[ -n "$window" ] || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
left=$X
top=$Y
# Open with the keyboard; the dialog is Qt's own.
/usr/bin/python3 "$here/x11.py" open "$app_pid" "$photos/$first" 2>"$scratch/open.log" ||
    fail "the Open by the keyboard"

# colour_box FILE COLOUR: the bounding box (WxH+X+Y) of COLOUR's pixels in the preview area,
# which sits at (89, 0) in the window and is 184 x 129.
colour_box() {
    convert "$1" -crop "184x129+$((left + 89))+$top" +repage -fuzz 12% \
        -fill black +opaque "$2" -fill white -opaque "$2" \
        -bordercolor black -border 1 -trim -format '%wx%h%O' info: 2>/dev/null
}
colour_of() {
    case "$1" in
    red.jpg) echo 'rgb(200,40,40)' ;;
    *) echo 'rgb(40,60,200)' ;;
    esac
}
size_of() {
    case "$1" in
    red.jpg) echo '171x129' ;;
    *) echo '40x30' ;;
    esac
}
# The box is trimmed out of a 1-pixel border, so a picture at the preview's corner is at +1+1.
preview_shows() {
    screenshot "$scratch/$2"
    [ "$(colour_box "$scratch/$2" "$(colour_of "$1")")" = "$(size_of "$1")+1+1" ]
}
wait_for 20 preview_shows "$first" first.png ||
    fail "the preview does not show $first at $(size_of "$first"): $(colour_box "$scratch/first.png" "$(colour_of "$first")")"
echo "preview shows $first at $(size_of "$first")"

# The report, copied whole from the text box (at 8, 136 in the window).
xdotool mousemove "$((left + 100))" "$((top + 236))" click 1
xdotool key ctrl+a ctrl+c
copied() { timeout 5 xclip -o -selection clipboard >"$scratch/report.txt" && grep -q '^File name' "$scratch/report.txt"; }
wait_for 10 copied || fail "the clipboard holds no jhead report: $(head -c 300 "$scratch/report.txt" 2>/dev/null)"
grep -q "^File name *: .*/$first\$" "$scratch/report.txt" ||
    fail "the copied report is not about $first: $(grep '^File name' "$scratch/report.txt")"
grep -q '^Resolution *: ' "$scratch/report.txt" || fail "the copied report has no Resolution line"
echo "clipboard: $(grep '^File name' "$scratch/report.txt")"

# The file's name is drawn at (285, 54); the rest of the window's right-hand side is empty.
label_area() { convert "$1" -crop "125x20+$((left + 285))+$((top + 50))" +repage "$2"; }
label_area "$scratch/first.png" "$scratch/label-first.png"
xdotool key alt+Right
wait_for 20 preview_shows "$second" second.png ||
    fail "Alt+Right did not show $second: $(colour_box "$scratch/second.png" "$(colour_of "$second")")"
label_area "$scratch/second.png" "$scratch/label-second.png"
changed=$(compare -metric AE "$scratch/label-first.png" "$scratch/label-second.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 0 ] 2>/dev/null || fail "the file name on screen did not change ($changed pixels)"
echo "Alt+Right: preview shows $second, $changed label pixels changed"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
echo "ok"
