# Shared by the scripts that run the program on a private display (here under Xvfb,
# tests/wayland under sway, docs/screenshots): the end of a run, failing and skipping, bounded
# waits, a private home, a private session bus with the accessibility bus, Xvfb and X windows.
# Sourced; expects $scratch to be a folder of the caller's own. The program's process id goes
# in $app_pid.

app_pid=""
xvfb_pid=""
bus_pid=""
wm_pid=""

# end_process VARIABLE: ends the process whose id the variable holds, if any, waits for it and
# empties the variable.
end_process() {
    eval "ended_pid=\${$1}"
    if [ -n "$ended_pid" ]; then
        kill "$ended_pid" 2>/dev/null || true
        wait "$ended_pid" 2>/dev/null || true
        eval "$1=''"
    fi
}

stop_program() { end_process app_pid; }

# finish STOP...: the EXIT trap (trap 'finish stop_xvfb' EXIT). Stops the program, then runs
# each STOP command for what the caller started; keeps a failed run's logs and screenshots in
# $ORVANTA_REALX_KEEP where that is set, and removes the scratch folder.
finish() {
    status=$?
    # A command the caller names in $before_stop runs first: what must happen before the
    # program can be stopped (storage that a stuck program waits on answering again).
    [ -z "${before_stop:-}" ] || "$before_stop"
    stop_program
    for stop in "$@"; do
        "$stop" || status=1
    done
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -n "${ORVANTA_REALX_KEEP:-}" ]; then
        cp "$scratch"/*.png "$scratch"/*.log "$ORVANTA_REALX_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$scratch"
    exit "$status"
}

# fail MESSAGE: says what failed, then the end of each log in the scratch folder; exits 1.
fail() {
    echo "FAIL: $*" >&2
    for log in "$scratch"/*.log; do
        [ -s "$log" ] && tail -n 40 "$log" | sed "s|^|$(basename "$log" .log): |" >&2
    done
    exit 1
}

# skip REASON: exits 77, which CTest counts as skipped.
skip() {
    echo "SKIP: $*"
    exit 77
}

# need TOOL...: skips the test where one of the tools is not installed.
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
}

# The drivers read the program with Debian's own Python, which has python3-pyatspi.
need_pyatspi() {
    [ -x /usr/bin/python3 ] || fail "Debian's /usr/bin/python3 is missing"
    /usr/bin/python3 -c 'import pyatspi' 2>"$scratch/python.log" ||
        fail "pyatspi does not load in /usr/bin/python3 (Debian package python3-pyatspi)"
}

# private_home: HOME is the scratch folder and XDG_RUNTIME_DIR a folder in it that only the user
# can enter, so that nothing the program or the buses keep lands in the user's home. Until
# start_buses, the session bus is one that is not there: the program must not reach the user's
# session (its file chooser would open there).
private_home() {
    mkdir -m 700 "$scratch/runtime"
    export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-session-bus"
}

# stripes_jpeg FILE: a 3000 x 2000 greyscale JPEG of one-pixel black and white columns, larger
# than any screen here. Shrunk by dropping pixels, it keeps detail down to the device pixel
# where the program draws at full resolution, which edges.py tells.
stripes_jpeg() {
    /usr/bin/python3 - "$scratch/stripes.pgm" <<'PYTHON'
import sys
width, height = 3000, 2000
row = bytes(0 if x % 2 == 0 else 255 for x in range(width))
with open(sys.argv[1], "wb") as out:
    out.write(b"P5 %d %d 255\n" % (width, height) + row * height)
PYTHON
    cjpeg -quality 100 -grayscale -outfile "$1" "$scratch/stripes.pgm"
    rm "$scratch/stripes.pgm"
}

# start_buses: a private session bus and, through it, the accessibility bus; exports
# DBUS_SESSION_BUS_ADDRESS. Fails when either does not come up. The desktop portal the bus may
# start offers the implementations in $portals (tests/realx/portal.sh), by default none, so that
# an Open shows Qt's own dialog.
start_buses() {
    command -v dbus-daemon >/dev/null 2>&1 || return 1
    if [ -z "${portals:-}" ]; then
        portals="$scratch/no-portals"
        mkdir -p "$portals"
    fi
    export XDG_DESKTOP_PORTAL_DIR="$portals"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/session-bus"
    setsid dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
        >"$scratch/session-bus.log" 2>&1 &
    bus_pid=$!
    bus_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; }
    wait_for 10 bus_up || return 1
    # Asking for the accessibility bus's address starts it (at-spi-bus-launcher, by activation).
    timeout 20 dbus-send --session --print-reply --reply-timeout=15000 --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress >"$scratch/a11y-address.log" 2>&1 &&
        grep -q 'unix:' "$scratch/a11y-address.log"
}

# stop_buses: ends the session bus and everything of its session, also a document portal stuck
# on its FUSE mount; fails, naming what is left, when anything is.
stop_buses() {
    [ -n "$bus_pid" ] || return 0
    ended=0
    end_session "$bus_pid" "$DBUS_SESSION_BUS_ADDRESS" "${XDG_RUNTIME_DIR:-$scratch}" || ended=1
    wait "$bus_pid" 2>/dev/null || true
    bus_pid=""
    return "$ended"
}

# end_session BUS_PID ADDRESS RUNTIME: a process belongs to the session when it is in the bus's
# process group (what the bus started), was started with the bus's address in its environment
# (what the test started on it), or names a path in the runtime folder on its command line:
# fusermount3, which the document portal leaves running for its mount there, leads a process
# group of its own and, set-user-ID, shows no environment. The FUSE mounts in the runtime folder
# are detached first, so that no process stays stuck on one; then each process is asked to end,
# and killed after 20 s. Says which needed killing; fails, naming them, when any is still there.
end_session() {
    /usr/bin/python3 - "$@" <<'PYTHON'
import os
import signal
import subprocess
import sys
import time

BUS_PID, ADDRESS, RUNTIME = int(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return b""


def stat_of(pid):
    """(state, parent, process group) from /proc/<pid>/stat, whose name may hold anything."""
    fields = read(f"/proc/{pid}/stat").rpartition(b")")[2].split()
    return (fields[0].decode(), int(fields[1]), int(fields[2])) if len(fields) > 2 else None


def ancestors():
    """This helper and the shells above it, which the session's address may have started."""
    found, pid = set(), os.getpid()
    while pid > 1 and pid not in found:
        found.add(pid)
        stat = stat_of(pid)
        pid = stat[1] if stat else 0
    return found


def runtime_path(argument):
    return argument == RUNTIME or argument.startswith(RUNTIME + "/")


def session_processes(spared):
    markers = (f"DBUS_SESSION_BUS_ADDRESS={ADDRESS}".encode(),
               f"DBUS_STARTER_ADDRESS={ADDRESS}".encode())
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in spared:
            continue
        pid = int(name)
        stat = stat_of(pid)
        # A zombie is gone already; only its parent can still read its end.
        if stat is None or stat[0] in ("Z", "X"):
            continue
        arguments = [a.decode(errors="replace") for a in read(f"/proc/{pid}/cmdline").split(b"\0")]
        environment = read(f"/proc/{pid}/environ").split(b"\0")
        if (stat[2] == BUS_PID or any(m in environment for m in markers)
                or any(runtime_path(a) for a in arguments)):
            name = read(f"/proc/{pid}/comm").decode(errors="replace").strip()
            found[pid] = " ".join(arguments).strip() or f"({name})"
    return found


def unescape(field):
    # /proc/self/mounts writes a space, tab, newline and backslash as octal escapes.
    for code, character in (("\\040", " "), ("\\011", "\t"), ("\\012", "\n"), ("\\134", "\\")):
        field = field.replace(code, character)
    return field


def detach_mounts():
    for line in read("/proc/self/mounts").decode(errors="replace").splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[2].startswith("fuse") and runtime_path(unescape(fields[1])):
            try:
                subprocess.run(["fusermount3", "-u", "-z", unescape(fields[1])],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            except OSError as error:
                print(f"could not detach {unescape(fields[1])}: {error}", file=sys.stderr)


def signal_all(processes, number):
    for pid in processes:
        try:
            os.kill(pid, number)
        except OSError:
            pass


def wait_gone(spared, seconds, number):
    """Sends the signal to each process of the session, also to those that come meanwhile, until
    none is left or time is up; returns those left."""
    deadline = time.monotonic() + seconds
    signalled = set()
    while True:
        left = session_processes(spared)
        signal_all(set(left) - signalled, number)
        signalled |= set(left)
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.1)


def main():
    spared = ancestors()
    detach_mounts()
    left = wait_gone(spared, 20, signal.SIGTERM)
    for pid, command in left.items():
        print(f"SIGTERM did not end it in 20 s, SIGKILL: {pid} {command}", file=sys.stderr)
    left = wait_gone(spared, 10, signal.SIGKILL)
    for pid, command in left.items():
        print(f"FAIL: still running after the session ended: {pid} {command}", file=sys.stderr)
    return 1 if left else 0


sys.exit(main())
PYTHON
}

# Starts Xvfb on the first free display from :99 on and exports DISPLAY; fails when none starts.
start_xvfb() {
    size=${1:-1280x1024x24}
    command -v Xvfb >/dev/null 2>&1 || return 1
    number=99
    while [ "$number" -lt 140 ]; do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
            Xvfb ":$number" -screen 0 "$size" -nolisten tcp -noreset \
                >"$scratch/xvfb-$number.log" 2>&1 &
            xvfb_pid=$!
            # Another server may have taken the number meanwhile: the lock names the owner.
            if wait_for 10 xdpyinfo -display ":$number" &&
                [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
                export DISPLAY=":$number"
                return 0
            fi
            stop_xvfb
        fi
        number=$((number + 1))
    done
    return 1
}

stop_xvfb() { end_process xvfb_pid; }

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or time is up.
wait_for() {
    limit=$(($1 * 10))
    shift
    tries=0
    while [ "$tries" -lt "$limit" ]; do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# start_window_manager COMMAND...: starts the window manager (its log in the scratch folder,
# named after the command; its process id in $wm_pid) and returns once it manages the windows
# mapped from then on, as a desktop is up before its user starts a program. Its check on the root
# window comes first (xfwm4 dies of a window mapped before it), but is not enough: openbox sets it
# before it takes windows, and a window mapped in that moment (under Xvnc, up to a fifth of a
# second) is never managed, left unmapped. So then probe windows are mapped until the window
# manager lists one as its client. And xfwm4, on an X server where it has not run before, at
# times dies of the first window it frames: a window manager that dies is started again, as a
# session manager does, three times at most. Fails when none comes up.
start_window_manager() {
    for start in 1 2 3; do
        # What an earlier one left on the root window would make this one seem up at once.
        xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
        "$@" >>"$scratch/$1.log" 2>&1 &
        wm_pid=$!
        # Not "window" alone: on a new server xprop answers "no such atom on any window".
        if wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id #"' &&
            probe_managed && kill -0 "$wm_pid" 2>/dev/null; then
            return 0
        fi
        stop_window_manager
    done
    return 1
}

stop_window_manager() { end_process wm_pid; }

# probe_managed: a probe window (xlogo) comes and goes until the window manager has listed one
# as its client; each gets 10 s, and a new one follows in case the window manager dropped the
# last.
probe_managed() {
    for attempt in 1 2 3; do
        xlogo -geometry 200x150+0+0 -title orvanta-probe >/dev/null 2>&1 &
        xlogo_pid=$!
        listed=0
        wait_for 10 probe_listed && listed=1
        end_process xlogo_pid
        [ "$listed" -eq 0 ] || return 0
    done
    return 1
}
# Any window of that name will do: mutter 44 and later draw frames in a client of their own
# (mutter-x11-frames), and its frame, named as the probe and a child of the root, comes first.
probe_listed() {
    clients=$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*') || return 1
    for probe_window in $(xdotool search --name '^orvanta-probe$'); do
        echo "$clients" | grep -qx "$(printf '0x%x' "$probe_window")" && return 0
    done
    return 1
}

# screenshot FILE: the whole screen, in the format FILE's name ends in (.png, .ppm).
screenshot() {
    xwd -root -silent >"$scratch/screen.xwd"
    convert "xwd:$scratch/screen.xwd" "$1"
}

# windows_of_program CAPTION: the program's visible X windows whose caption matches. A window
# that goes while xdotool looks at it makes xdotool fail with an X error; it looks again.
windows_of_program() {
    for attempt in 1 2 3; do
        if found=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>"$scratch/search.err"); then
            echo "$found"
            return 0
        fi
        grep -q 'X Error' "$scratch/search.err" || return 1
    done
    return 1
}
main_window() { windows_of_program '^Orvanta$' | head -n 1 | grep .; }
