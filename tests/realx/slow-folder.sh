#!/bin/sh
# The program on a folder that answers slowly, hangs or goes away: a FUSE file system of the
# tests' own (orvanta-slowfolder) mirrors a folder of pictures and answers every call after a
# delay. Under Xvfb, a probe pings the main window every 50 ms (_NET_WM_PING, answered on the
# window's thread) and tells the longest time it went unanswered:
#   1. Open and a step at 300 ms per call: the window answers throughout;
#   2. the storage hangs during a step: the window answers, and closing it ends the program;
#   3. the storage hangs while F11 reads the picture, with the user's input held back: closing
#      the window still ends the program;
#   4. the mount is pulled during a step: the message comes, the next step and an Open work.
#   slow-folder.sh <orvanta-program> <orvanta-slowfolder> <orvanta-pingprobe>
# What is checked is what a slow storage must never do to the window: the file system logs
# which thread made each call, and none may come from the program's window thread (the Qt file
# dialog's own looks at the typed path aside, which come before the Open lists the folder).
# How long the window went unanswered is printed; it fails only past ORVANTA_ANSWER_MS (1000 by
# default), a freeze a user cannot miss, since a busy machine alone delays a ping by tens of
# milliseconds. The end is checked to come while the storage still hangs, and its time printed;
# ORVANTA_END_MS bounds it where set. ORVANTA_SLOW_MS sets the delay per call (300 by default).
# Exits 77 (skipped) only where no X server or no FUSE mount can be had.
set -eu

program=$1
slowfolder=$2
pingprobe=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-slow.XXXXXX")
. "$here/xsession.sh"
answer_limit=${ORVANTA_ANSWER_MS:-1000}
delay_ms=${ORVANTA_SLOW_MS:-300}
end_limit=${ORVANTA_END_MS:-}

fs_pid=""
probe_pid=""
mount="$scratch/mount"
stop_fs() {
    # Unmounted first: the server ends when the kernel tells it the mount has gone, not on a
    # signal alone while it waits for the next call.
    if grep -q " $mount " /proc/mounts 2>/dev/null; then
        fusermount3 -u -z "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    fi
    if [ -n "$fs_pid" ]; then
        kill -USR2 "$fs_pid" 2>/dev/null || true
        kill "$fs_pid" 2>/dev/null || true
        fs_gone() { ! kill -0 "$fs_pid" 2>/dev/null; }
        wait_for 10 fs_gone || kill -9 "$fs_pid" 2>/dev/null || true
        wait "$fs_pid" 2>/dev/null || true
        fs_pid=""
    fi
}
stop_probe() { end_process probe_pid; }
# The storage answers again before anything is stopped: what is stuck on it can end then.
release_storage() {
    [ -z "$fs_pid" ] || kill -USR2 "$fs_pid" 2>/dev/null || true
}
before_stop=release_storage
trap 'finish stop_probe stop_fs stop_xvfb' EXIT
trap 'exit 1' INT TERM

[ -c /dev/fuse ] || skip "/dev/fuse is missing"
need fusermount3 cjpeg xdotool convert
start_xvfb 1280x1024x24 || skip "Xvfb could not start a display (:99 to :139 tried)"

# Four pictures of one colour each, small enough to fit the preview at their own size, large
# enough to take more than one read.
photos="$scratch/photos"
mkdir "$photos" "$mount"
colours="red:200,40,40 green:40,160,60 blue:40,60,200 grey:128,128,128"
for entry in $colours; do
    convert -size 150x100 "xc:rgb(${entry#*:})" +noise Gaussian -quality 98 "$photos/${entry%%:*}.jpg"
done
order=$(ls -U "$photos")
nth() { echo "$order" | sed -n "${1}p"; }
colour_of() {
    for entry in $colours; do
        [ "${entry%%:*}.jpg" = "$1" ] && echo "rgb(${entry#*:})"
    done
}

echo 0 >"$scratch/delay"
mount_slow_folder() {
    : >"$scratch/calls.log"
    "$slowfolder" "$photos" "$mount" "$scratch/delay" "$scratch/calls.log" \
        >"$scratch/slowfolder.log" 2>&1 &
    fs_pid=$!
    mounted() { grep -q " $mount fuse" /proc/mounts && ls "$mount/$(nth 1)"; }
    wait_for 10 mounted || skip "the FUSE file system could not be mounted: $(cat "$scratch/slowfolder.log")"
}

start_program() {
    env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORM=xcb \
        "$program" >"$scratch/orvanta.log" 2>&1 &
    app_pid=$!
    wait_for 20 main_window || fail "the main window did not appear"
    window=$(main_window)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    left=$X
    top=$Y
    timeout 10 xdotool windowfocus --sync "$window"
}

start_probe() {
    "$pingprobe" "$window" >"$scratch/probe.out" 2>"$scratch/probe.log" &
    probe_pid=$!
}
# Sets gap to the longest time in ms that a ping went unanswered, and answered to how many were.
stop_probe_and_tell() {
    stop_probe
    read -r gap answered <"$scratch/probe.out" || fail "the ping probe said nothing"
}

# The file dialog is Qt's and looks at the typed path on the window's thread; the delay is put
# on once it has closed, so that what is measured is the Open itself.
open_with_dialog() {
    /usr/bin/python3 "$here/x11.py" open "$app_pid" "$1" 2>"$scratch/open.log" ||
        fail "the Open by the keyboard"
}

# The preview shows the colour of FILE over its whole 150 x 100 size, at its top-left corner.
preview_shows() {
    screenshot "$scratch/screen.png"
    box=$(convert "$scratch/screen.png" -crop "184x129+$((left + 89))+$top" +repage -fuzz 15% \
        -fill black +opaque "$(colour_of "$1")" -fill white -opaque "$(colour_of "$1")" \
        -bordercolor black -border 1 -trim -format '%wx%h%O' info: 2>/dev/null)
    [ "$box" = "150x100+1+1" ]
}

check_answered() {
    [ "$answered" -gt 0 ] || fail "$1: the window answered no ping at all"
    [ "$2" -le "$answer_limit" ] ||
        fail "$1: the window went unanswered for $2 ms (bound $answer_limit ms)"
}

now_ms() { date +%s%3N; }

check_end_time() {
    [ -z "$end_limit" ] || [ "$ended" -le "$end_limit" ] ||
        fail "the program took $ended ms to end (bound $end_limit ms)"
}

# The calls logged since the log was emptied that the program's window thread made: its thread
# id is the process id.
check_off_window_thread() {
    from_window=$(awk -v thread="$app_pid" '$3 == thread' "$scratch/calls.log")
    [ -z "$from_window" ] ||
        fail "$1: the window's thread called the file system: $(echo "$from_window" | head -n 3)"
}

# A new mount answering at once, and a new program showing its first picture.
start_on_mount() {
    echo 0 >"$scratch/delay"
    mount_slow_folder
    start_program
    open_with_dialog "$mount/$(nth 1)"
    wait_for 30 preview_shows "$(nth 1)" || fail "the Open did not show $(nth 1)"
}

# press KEY: the key into the main window, which may not have had the focus back from the dialog.
press() {
    timeout 10 xdotool windowfocus --sync "$window" key "$1"
}

# --- 1. Open and a step at the delay per call -------------------------------------------------
mount_slow_folder
private_home
start_program
echo 0 >"$scratch/delay"
xdotool key ctrl+o
dialog_window() { windows_of_program '.' | grep -vx "$window" | head -n 1 | grep .; }
wait_for 10 dialog_window || fail "Ctrl+O opened no file dialog"
dialog=$(dialog_window)
timeout 10 xdotool windowfocus --sync "$dialog"
xdotool type --delay 15 "$mount/$(nth 1)"
echo "$delay_ms" >"$scratch/delay"
# Qt's dialog looks at the typed path on the window's thread as it closes, and waits for its
# own look at the folder as it goes; what is bounded is the Open from the moment its listing
# of the folder has begun, after the dialog.
start_probe
started=$(now_ms)
xdotool key Return
dialog_gone() { ! windows_of_program '.' | grep -qx "$dialog"; }
wait_for 30 dialog_gone || fail "the file dialog did not take the typed path"
: >"$scratch/calls.log"
listing() { grep -q '^readdir / ' "$scratch/calls.log"; }
wait_for 30 listing || fail "the Open did not list the folder"
closed=$(($(now_ms) - started))
stop_probe_and_tell
dialog_gap=$gap
start_probe
wait_for 60 preview_shows "$(nth 1)" || fail "the Open did not show $(nth 1)"
shown=$(($(now_ms) - started))
stop_probe_and_tell
echo "Open at $delay_ms ms per call: the listing began $closed ms after Return (the dialog left the" \
    "window unanswered up to $dialog_gap ms), shown after $shown ms, window unanswered at most" \
    "$gap ms from the listing on"
check_answered "Open at $delay_ms ms per call" "$gap"
check_off_window_thread "Open at $delay_ms ms per call"

start_probe
started=$(now_ms)
press alt+Right
wait_for 60 preview_shows "$(nth 2)" || fail "the step did not show $(nth 2)"
shown=$(($(now_ms) - started))
stop_probe_and_tell
echo "step at $delay_ms ms per call: shown after $shown ms, window unanswered at most $gap ms"
check_answered "step at $delay_ms ms per call" "$gap"
check_off_window_thread "step at $delay_ms ms per call"

# --- 2. The storage hangs during a step ----------------------------------------------------
kill -USR1 "$fs_pid"
hung_lines=$(wc -l <"$scratch/calls.log")
start_probe
press alt+Right
# Watched for three seconds, about as long as a user waits before giving up on it.
wait_for 3 false || true
stop_probe_and_tell
[ "$(wc -l <"$scratch/calls.log")" -gt "$hung_lines" ] || fail "the step never reached the hung storage"
echo "storage hung during a step: window unanswered at most $gap ms"
check_answered "storage hung during a step" "$gap"
check_off_window_thread "storage hung during a step"
# A thread stuck in a call that has reached the file system cannot be ended by anyone, not even
# by the kernel's kill, until the call returns: what ends is the program's own thread, and with
# it the window; the process goes once the storage answers.
program_ended() {
    ! main_window && { [ ! -e "/proc/$app_pid" ] || grep -q '^State:.*Z' "/proc/$app_pid/status"; }
}
process_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
# close_while_hung WHAT: closes the main window with the storage hung, checks that the program
# ends before the storage answers again, then lets it answer and the mount go.
close_while_hung() {
    started=$(now_ms)
    "$pingprobe" --close "$window"
    wait_for 20 program_ended || fail "the program did not end after its window was closed $1"
    ended=$(($(now_ms) - started))
    echo "storage hung $1: closed, the window gone and the program ended after $ended ms"
    check_end_time
    release_storage
    wait_for 20 process_gone || fail "the process stayed after the storage answered again"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    stop_fs
}
close_while_hung "during a step"

# --- 3. The storage hangs while F11 reads the picture ---------------------------------------
# The handler holds the user's keys and clicks back until the picture is read; the window
# manager's close is not one of them.
start_on_mount
: >"$scratch/calls.log"
kill -USR1 "$fs_pid"
hung_lines=$(wc -l <"$scratch/calls.log")
press F11
picture_window() { windows_of_program '^Picture --> ' | head -n 1 | grep .; }
wait_for 20 picture_window || fail "F11 showed no picture window"
reached_storage() { [ "$(wc -l <"$scratch/calls.log")" -gt "$hung_lines" ]; }
wait_for 20 reached_storage || fail "F11 never reached the hung storage"
check_off_window_thread "F11 on the hung storage"
close_while_hung "during F11"

# --- 4. The mount is pulled during a step --------------------------------------------------
start_on_mount
echo "$delay_ms" >"$scratch/delay"
: >"$scratch/calls.log"
press alt+Right
picture_read() { grep -q "^open /$(nth 2)" "$scratch/calls.log"; }
wait_for 20 picture_read || fail "the step did not open $(nth 2)"
check_off_window_thread "step on the mount about to be pulled"
# Pulled as the card comes out: the server goes, and every call after it fails.
kill -9 "$fs_pid"
wait "$fs_pid" 2>/dev/null || true
fs_pid=""
pulled=$(now_ms)
box_window() { windows_of_program '^Orvanta$' | grep -vx "$window" | head -n 1 | grep .; }
# The error box is the program's second window under its title; its words are the in-process
# tests' business (tests/badinput), here it is that it comes at once and the program goes on.
wait_for 20 box_window || fail "no error box for the pulled file"
echo "mount pulled during a step: the box came $(($(now_ms) - pulled)) ms after"
screenshot "$scratch/pulled.png"
box_closed() { ! box_window; }
timeout 10 xdotool windowfocus --sync "$(box_window)" key Return
wait_for 10 box_closed || fail "the box did not close"
start_probe
stepped=$(now_ms)
press alt+Right
wait_for 20 box_window || fail "the next step on the pulled mount said nothing"
echo "next step on the pulled mount: the box came after $(($(now_ms) - stepped)) ms"
timeout 10 xdotool windowfocus --sync "$(box_window)" key Return
wait_for 10 box_closed || fail "the box did not close"
stop_probe_and_tell
echo "next step on the pulled mount: window unanswered at most $gap ms"
check_answered "step on the pulled mount" "$gap"
open_with_dialog "$photos/$(nth 4)"
wait_for 30 preview_shows "$(nth 4)" || fail "an Open after the pulled mount did not show $(nth 4)"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
echo "ok"
