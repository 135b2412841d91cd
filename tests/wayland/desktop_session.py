"""The driver shared by the desktops' compositors (mutter, KWin): the program's windows and their
focus are read through the accessibility bus, their sizes from the program's protocol log; keys
go through the compositor's own virtual keyboard (tests/realx/scenes/keys.py). And what both
desktops check of the program beside its windows: the main window's size and the busy pointer.
"""

import os
import re
import signal
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realx"))
from desktop import active, application, children, frame_named, holds_text, text_of, \
    windows_of  # noqa: E402
from protocol_log import ProtocolLog  # noqa: E402
from scenes.open_file import open_by_keyboard  # noqa: E402
from scenes.picture_window import f11_three_times  # noqa: E402
from waits import end_program, fail, poll, settled  # noqa: E402

def end_compositor(process, log):
    """Ends a compositor started as the leader of its own process group, with all it started,
    and closes its log."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    log.close()


def start_program(program, compositor, log_path, picture, home):
    # The desktop's name, as its session gives it: Qt 6.8 draws GNOME's own title bar (with
    # an invisible shadow around it) where it is GNOME.
    environment = dict(compositor.environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       WAYLAND_DISPLAY=compositor.display, WAYLAND_DEBUG="client",
                       XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP=compositor.DESKTOP,
                       HOME=home)
    for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_ACCESSIBILITY", "XDG_CONFIG_HOME",
                 "GSETTINGS_BACKEND"):
        environment.pop(name, None)
    log = open(log_path, "wb")
    return subprocess.Popen([program], env=environment, stdout=log, stderr=log,
                            cwd=os.path.dirname(picture))


def picture_box(frame, name):
    """The picture box inside the picture window, named after the picture once loaded."""
    def walk(node, depth=0):
        if node.getRole() == pyatspi.ROLE_IMAGE or node.name == name:
            return node
        if depth > 4:
            return None
        for child in children(node):
            found = walk(child, depth + 1)
            if found:
                return found
        return None
    return walk(frame)


class DesktopSession:
    """Driver of one program in one compositor: app is the program on the accessibility bus,
    keys the compositor's virtual keyboard, log_path the program's protocol log."""

    def __init__(self, app, keys, log_path, picture):
        self.app, self.keys, self.log = app, keys, ProtocolLog(log_path)
        self.picture = os.path.basename(picture)

    def find(self, caption):
        return next((child for child, name, _ in windows_of(self.app) if name == caption), None)

    def shown(self, window):
        try:
            caption = window.name
        except GLib.Error:
            return False
        return any(name == caption and visible for _, name, visible in windows_of(self.app))

    def focus(self, window):
        """The compositor gives a new window the keyboard itself: waits until it has."""
        poll(lambda: f"{window.name!r} to be active (the keyboard was last given to "
             f"{'the' if self.log.keyboard_on_picture_window() else 'no'} picture window)", 30,
             lambda: active(window))

    def press(self, *combinations):
        self.keys.press(*combinations)

    def type(self, text):
        self.keys.type(text)

    def typed(self, dialog, text):
        return holds_text(dialog, text)

    def measure(self, window, showing):
        """The showing-th picture window's record once it shows the picture and its window
        geometry has stopped changing: three readings 0.3 s apart that agree."""
        self.focus(window)
        poll("the picture in the picture window", 30,
             lambda: getattr(picture_box(window, self.picture), "name", None) == self.picture)

        def record():
            shown = self.log.showings()
            if len(shown) < showing or shown[showing - 1]["geometry"] is None:
                return None
            return shown[showing - 1]

        # The whole record must agree: its geometry, the sizes configured, the outputs entered.
        return settled(f"picture window {showing} to settle", record)

    def maximized_by(self, keys, monitor_sizes):
        """The third picture window can still be maximized with the desktop's own keys, once it
        has let its size go: the limits hold from the commit after them, which a busy program
        makes late."""
        poll("the picture window's size to be free", 30, lambda: self.log.showings()[2].get("free"))
        self.press(keys)
        poll(f"the picture window to be maximized by {keys}", 30,
             lambda: any(size in monitor_sizes for size in self.log.showings()[2]["configured"]))

    def shows_in_preview(self, main, process):
        poll(lambda: "the picture in the preview (the program " +
             (f"ended with {process.returncode}" if process.poll() is not None else
              "holds " + repr([c.name for c in children(main)])) + ")", 30,
             lambda: process.poll() is None and any(c.name == self.picture for c in children(main)))


# The main window's outer size as designed: with a title bar the program draws, the title bar
# is inside it.
MAIN_WINDOW_SIZE = (416, 471)


def main_window_size(geometry):
    """The failure, if any, of a main window whose window geometry is not its designed size."""
    size = geometry and geometry[2:]
    return [] if size == MAIN_WINDOW_SIZE else \
        [f"the main window is {size}, not {MAIN_WINDOW_SIZE}"]


def program_qt(program):
    """The Qt version the program runs with, from the name of the QtCore library it loads."""
    listed = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    found = re.search(r"libQt6Core\.so\.6 => (\S+)", listed)
    if not found:
        fail(f"ldd names no QtCore for {program}")
    version = re.search(r"\.so\.(\d+)\.(\d+)", os.path.realpath(found.group(1)))
    if not version:
        fail(f"no version in the name of {os.path.realpath(found.group(1))}")
    return tuple(int(part) for part in version.groups())


# From this Qt on the program shows the theme's busy pointer on Wayland, animated or not.
THEME_POINTER_QT = (6, 7)


def busy_pointer(log, program):
    """The failure, if any, of the program's pointer. Before Qt 6.7 it must never ask for frame
    callbacks: an animated one crashes Qt 6.4's Wayland client at times. From 6.7 on it is the
    theme's, which a compositor that offers the cursor-shape protocol draws from its name: the
    program then attaches no picture of its own."""
    attached, frames, _ = log.pointer_pictures()
    if program_qt(program) < THEME_POINTER_QT:
        return [f"the pointer asked for {frames} frame callbacks: an animated cursor"] \
            if frames else []
    if log.binds("wp_cursor_shape_manager_v1") and attached:
        return [f"the pointer showed {attached} pictures of the program's own, not the theme's"]
    return []


def pointer_line(log):
    attached, frames, shapes = log.pointer_pictures()
    return f"pointer: {attached} pictures, {frames} frame callbacks, {shapes} theme shapes"




def f11_case(compositor, keys, what, program, picture, scratch, on_output, maximize,
             maximized_sizes):
    """The program in the compositor: Open by the keyboard, the main window moved by the
    desktop's own keys to the output at on_output (the pointer stays on the first), then F11
    three times, the third maximized by the desktop's keys. Returns each picture window's
    record, what failed of the main window and pointer, a line that tells them, and the
    program's protocol log."""
    log_path = os.path.join(scratch, f"orvanta-{what}.log")
    process = start_program(program, compositor, log_path, picture, scratch)
    try:
        app = application(process.pid)
        driver = DesktopSession(app, keys, log_path, picture)
        main = frame_named(app, lambda n: n == "Orvanta", "the main window on the bus")
        open_by_keyboard(driver, main, os.path.basename(picture))
        driver.shows_in_preview(main, process)
        # As the program sized it: a compositor may resize it once it moves to another output.
        main_window = driver.log.main_window_geometry()
        if on_output != (0, 0):
            driver.focus(main)
            driver.press("super+shift+Right")
            poll(f"the main window to move onto the output at {on_output}", 30,
                 lambda: driver.log.main_window_outputs() == {on_output})
        seen = f11_three_times(driver, main, "Picture --> " + picture, what,
                               lambda *_: driver.maximized_by(maximize, maximized_sizes),
                               alike=lambda record: record["geometry"][2:])
        if process.poll() is not None:
            fail(f"{what}: the program ended by itself ({process.returncode})")
        failures = main_window_size(main_window) + busy_pointer(driver.log, program)
        told = f"{pointer_line(driver.log)}; main window {main_window[2]}x{main_window[3]}"
        return seen, failures, told, driver.log
    finally:
        end_program(process)
