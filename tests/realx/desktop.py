"""What the scripts that drive Orvanta on a real display share: failing, bounded waits, running
a tool, typing under X, and reading the program through the accessibility bus as a screen
reader does.

Imported by read-aloud.py here (under Xvfb) and by tests/wayland/drive.py (under sway).
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def end_program(process):
    """Ends a program the test started, if it was: asked first, killed after 20 s."""
    if process is None:
        return
    process.terminate()
    try:
        process.wait(20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def poll(what, seconds, probe):
    """Returns probe()'s first true result, asking every 0.1 s; fails after `seconds`, saying
    what did not come (`what` may be a function, asked only then)."""
    deadline = time.monotonic() + seconds
    problem = ""
    while True:
        try:
            result = probe()
            if result:
                return result
        except GLib.Error as error:  # an object may go while it is read
            problem = f" ({error.message})"
        if time.monotonic() > deadline:
            fail(f"{what() if callable(what) else what} within {seconds} s{problem}")
        time.sleep(0.1)


def run(*command, seconds=15):
    """The command's standard output; fails when it does not end well within `seconds`."""
    try:
        return subprocess.run(command, check=True, capture_output=True, timeout=seconds).stdout
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        shown = " ".join(os.fsdecode(word) for word in command[:3])
        fail(f"{shown} did not work: {error} {getattr(error, 'stderr', b'')!r}")


def focus(window):
    """Under X: gives the window the keyboard and waits until the X server says it has it."""
    run("xdotool", "windowfocus", "--sync", window)


def keys(*names):
    """Under X: presses the keys, one after the other, as a user types them."""
    run("xdotool", "key", "--delay", "30", *names)


def type_text(text):
    """Under X: types the text as a user does."""
    run("xdotool", "type", "--delay", "15", text)


def dialog_takes_return(closed, press_return):
    """After Return in a file dialog: a completion list may take the first Return, so when the
    dialog is still there after 3 s, Return once more, and then it must close."""
    deadline = time.monotonic() + 3
    while not closed() and time.monotonic() < deadline:
        time.sleep(0.1)
    if not closed():
        press_return()
        poll("the file dialog to take the typed path", 10, closed)


# ---- the accessibility bus, through pyatspi ----


def children(accessible):
    """Its parts, asked of the program itself rather than of what libatspi remembers."""
    accessible.clear_cache()
    return [c for c in (accessible.getChildAtIndex(i) for i in range(accessible.childCount)) if c]


def part(parent, role):
    matches = [c for c in children(parent) if c.getRole() == role]
    return matches[0] if matches else None


def program_runs(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(") ", 1)[1][0] != "Z"
    except FileNotFoundError:
        return False


def application(pid):
    """The program with process id `pid` on the bus, with libatspi's cache off for it."""
    def find():
        if not program_runs(pid):
            fail("the program ended before it reached the accessibility bus")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = poll("the program on the accessibility bus", 30, find)
    Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
    return app


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def label_becomes(frame, name):
    """Waits until the main window's label reads `name`."""
    seen = [None]

    def reads():
        label = part(frame, pyatspi.ROLE_LABEL)
        seen[0] = label and label.name
        return seen[0] == name

    poll(lambda: f"the label to read {name!r} (it reads {seen[0]!r})", 30, reads)
