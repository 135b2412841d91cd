"""Drives a running Orvanta's Open where the desktop's file chooser comes through the XDG desktop
portal, with the keyboard, and reads the chooser and the program through the accessibility bus.

    portal.py desktop-chooser|no-chooser|broken-chooser <program pid> <photos folder>

desktop-chooser: the chooser is the portal's GTK window, not the program's; its filter shows
b.JPG and hides d.png; a typed path opens; a typed path where nothing is changes nothing; the
name that is not UTF-8 opens; Escape changes nothing; SIGTERM with the chooser up ends the
program and the chooser. no-chooser: Qt's own dialog comes instead. broken-chooser: the portal
takes the request and its chooser never comes; closing the main window still ends the program.
Run by portal.sh with Debian's /usr/bin/python3; display and buses are that script's.
"""

import ctypes
import faulthandler
import os
import re
import signal
import subprocess
import sys
import time

import pyatspi

from desktop import application, children, label_becomes, part, program_runs, text_of
from waits import fail, poll
from x11 import X11

# A case that hangs says where, long before CTest's limit.
faulthandler.dump_traceback_later(120, exit=True)
HERE = os.path.dirname(os.path.abspath(__file__))
CASE = sys.argv[1]
PID = int(sys.argv[2])
PHOTOS = sys.argv[3]
NOT_UTF8 = "caf\ufffd.jpg"  # caf\xe9.jpg as the program shows it
# The chooser is another program's window: the driver types and focuses; windows are found here.
X = X11(PID)


# ---- the X windows and the keyboard, through xdotool ----


def visible_windows():
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--name", "."],
                           capture_output=True, timeout=15)
    return found.stdout.decode().split()


def window_pid(window):
    found = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, timeout=15)
    text = found.stdout.decode().strip()
    return int(text) if text.isdigit() else None


def program_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return None


def close_window(window):
    """Asks the window to close, as a window manager does when its close button is clicked:
    a WM_DELETE_WINDOW message."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):  # XEvent is 24 longs
        _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    if not display:
        fail("no connection to the X display")
    event = Event()
    event.message.type = 33  # ClientMessage
    event.message.window = int(window)
    event.message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.message.format = 32
    event.message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.message.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


# ---- the program ----


def main_window_x():
    def find():
        for window in visible_windows():
            if window_pid(window) == PID:
                return window
        return None

    return poll("the main window on screen", 30, find)


def open_chooser(main_x, whose):
    """Ctrl+O in the main window; the new window that comes, and how long it took."""
    before = set(visible_windows())
    X.focus(main_x)
    started = time.monotonic()
    X.press("ctrl+o")

    def new_window():
        return [w for w in visible_windows() if w not in before]

    window = poll(f"a file chooser after Ctrl+O ({whose})", 30, new_window)[0]
    return window, time.monotonic() - started


def report_of(main):
    return text_of(part(main, pyatspi.ROLE_TEXT))


def ended(pid):
    return not program_runs(pid)


# ---- the portal's chooser, through the accessibility bus (chooser.py) ----


def ask_chooser(*words):
    """chooser.py's answer, its lines; None when it failed or did not answer in 10 s."""
    try:
        done = subprocess.run([sys.executable, os.path.join(HERE, "chooser.py"),
                               *[str(w) for w in words]], capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        return None
    return done.stdout.decode().splitlines()


def chooser_pid(window):
    """The chooser's process: the portal's GTK program, not the program itself."""
    pid = window_pid(window)
    if pid is None or pid == PID:
        fail(f"the file chooser belongs to the program itself (pid {pid}), not to the portal")
    if program_name(pid) != "xdg-desktop-portal-gtk":
        fail(f"the file chooser belongs to {program_name(pid)}, not xdg-desktop-portal-gtk")
    poll("the chooser's file list on the accessibility bus", 60,
         lambda: ask_chooser("names", pid) is not None)
    return pid


def listed_names(pid):
    return ask_chooser("names", pid) or []


def type_location(pid, window, text, done=None, what=None):
    """Types a path into the chooser's location box (Ctrl+L) and presses Return, until done()
    holds where given. Keys typed before the box has the focus go elsewhere: then the box is
    emptied and typed into again. A completion list may take a Return: while the box still reads
    the path and done() does not hold after 3 s, Return once more."""
    X.focus(window)
    X.press("ctrl+l")
    poll("the chooser's location box after Ctrl+L", 30,
         lambda: ask_chooser("location", pid) is not None)

    def typed():
        X.press("ctrl+a")
        X.type(text)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if ask_chooser("location", pid) == [text]:
                return True
        return False

    poll(f"the location box to read {text!r}", 60, typed)
    if done is None:
        X.press("Return")
        return

    def taken():
        X.press("Return")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if done():
                return True
            time.sleep(0.1)
        return done() or ask_chooser("location", pid) != [text]

    poll(what, 60, taken)
    poll(what, 30, done)


def show_folder(pid, window, folder):
    """Types the folder's path into the chooser, which then lists it."""
    # The list of recent files, where the chooser may open, holds some of them too.
    type_location(pid, window, folder + "/",
                  lambda: {"a.jpg", "b.JPG"} <= set(listed_names(pid)),
                  f"the chooser to list {folder}")
    return listed_names(pid)


def activate_row(pid, prefix):
    """Activates the file whose name starts with `prefix` in the list, as a double-click does."""
    poll(f"a file starting {prefix!r} to be activated in the chooser's list", 30,
         lambda: ask_chooser("activate", pid, prefix))


def gone(window, what):
    poll(what, 20, lambda: window not in visible_windows())


def escape_until_gone(window):
    """Escape in the dialog until it has gone: keys that come before it takes the focus are
    lost, so Escape again after 3 s."""
    def pressed():
        X.focus(window)
        X.press("Escape")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if window not in visible_windows():
                return True
            time.sleep(0.1)
        return False

    poll("the dialog to close on Escape", 60, pressed)


def unchanged(main, label_name, report, what):
    label_becomes(main, label_name)
    if report_of(main) != report:
        fail(f"{what} changed the report")
    if not program_runs(PID):
        fail(f"the program ended after {what}")


# ---- the cases ----


def desktop_chooser():
    app = application(PID)
    main = poll("the main window on the accessibility bus", 30,
                lambda: next((c for c in children(app) if c.name == "Orvanta"), None))
    main_x = main_window_x()

    # The chooser is the portal's window; its filter lists JPEG files in either case, the one
    # whose name is not UTF-8 among them, and no PNG.
    window, took = open_chooser(main_x, "first")
    print(f"portal chooser shown after {took:.3f} s (the first in this session)")
    chooser = chooser_pid(window)
    names = show_folder(chooser, window, PHOTOS)
    print(f"listed with the filter: {names}")
    if "d.png" in names or "a.jpg" not in names or not any(n.startswith("caf") for n in names):
        fail(f"the filter lists {names}")

    # A typed path opens.
    type_location(chooser, window, os.path.join(PHOTOS, "b.JPG"),
                  lambda: window not in visible_windows(), "the chooser to take the typed path")
    label_becomes(main, "b.JPG")
    report = poll("jhead's report on b.JPG", 30,
                  lambda: "b.JPG" in report_of(main) and report_of(main))

    # Escape changes nothing.
    window, took = open_chooser(main_x, "again")
    print(f"portal chooser shown after {took:.3f} s")
    chooser_pid(window)
    escape_until_gone(window)
    unchanged(main, "b.JPG", report, "cancelling")

    # A typed path where nothing is changes nothing (GTK's chooser refuses it and stays).
    window, _ = open_chooser(main_x, "for a missing file")
    chooser = chooser_pid(window)
    type_location(chooser, window, os.path.join(PHOTOS, "nothere.jpg"))
    deadline = time.monotonic() + 3
    while window in visible_windows() and time.monotonic() < deadline:
        time.sleep(0.1)
    if window in visible_windows():
        print("the chooser stays up for a missing file; Escape")
        escape_until_gone(window)
    unchanged(main, "b.JPG", report, "a missing typed path")

    # The name that is not UTF-8, activated in the list, opens that very file.
    window, _ = open_chooser(main_x, "for the name that is not UTF-8")
    chooser = chooser_pid(window)
    show_folder(chooser, window, PHOTOS)
    activate_row(chooser, "caf")
    gone(window, "the chooser to close when a file is activated")
    label_becomes(main, NOT_UTF8)
    poll("jhead's report on the name that is not UTF-8", 30,
         lambda: NOT_UTF8 in report_of(main) and "Resolution   : 64 x 48" in report_of(main))

    # SIGTERM while the chooser is up ends the program, and the chooser goes with it.
    window, _ = open_chooser(main_x, "before SIGTERM")
    os.kill(PID, signal.SIGTERM)
    poll("the program to end on SIGTERM with the chooser up", 30, lambda: ended(PID))
    gone(window, "the chooser to close when the program ended")
    print("ok")


def no_chooser():
    main_x = main_window_x()
    window, took = open_chooser(main_x, "without a portal chooser")
    print(f"Qt's dialog shown after {took:.3f} s")
    if window_pid(window) != PID:
        fail(f"without a chooser on the bus, the dialog is not the program's own "
             f"({program_name(window_pid(window))})")
    escape_until_gone(window)
    if not program_runs(PID):
        fail("the program ended")
    print("ok")


def broken_chooser():
    main_x = main_window_x()
    # The user sees nothing come; what tells that the portal took the request is its answer
    # to OpenFile on the bus, which dbus-monitor shows.
    log = os.path.join(os.path.dirname(PHOTOS), "requests.log")
    with open(log, "wb") as out:
        monitor = subprocess.Popen(["dbus-monitor", "--session",
                                    "type='method_call',member='OpenFile'",
                                    "type='method_return'"], stdout=out, stderr=subprocess.STDOUT)
    try:
        poll("dbus-monitor to start", 30, lambda: os.path.getsize(log) > 0)
        X.focus(main_x)
        X.press("ctrl+o")
        poll("the portal to take the program's request", 30, lambda: request_taken(log))
    finally:
        monitor.terminate()
        monitor.wait(timeout=10)
    close_window(main_x)
    poll("the program to end when its window is closed, the chooser never having come", 30,
         lambda: ended(PID))
    print("ok")


def request_taken(log):
    """Whether the log of dbus-monitor holds an OpenFile call and the answer to it."""
    with open(log, encoding="utf-8", errors="replace") as lines:
        text = lines.read()
    serials = re.findall(r"^method call .* serial=(\d+) .*member=OpenFile$", text, re.M)
    return any(re.search(rf"^method return .* reply_serial={serial}$", text, re.M)
               for serial in serials)


{"desktop-chooser": desktop_chooser, "no-chooser": no_chooser,
 "broken-chooser": broken_chooser}[CASE]()
