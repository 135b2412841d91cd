"""Runs Orvanta natively in private headless mutters (GNOME's compositor), one per case: one
monitor at scale 1, at scale 2 in mutter's default (physical) layout and in its logical one, at
1.5, and two monitors of different scales with the main window on the second and the pointer on
the first. In each, F11 three times with Escape between: the picture window must come up at
the main window's monitor's width - 10 by height - 50 in the window's own units (its outer
size: Qt draws the title bar itself under mutter), not maximized, on one monitor (mutter 43
opens it on the pointer's, which nothing Qt 6.4 sends changes); at the third, Super+Up must
still maximize it. Throughout, before Qt 6.7 the program's pointer must never ask for frame
callbacks: an animated one crashes Qt 6.4's Wayland client at times.

    mutter.py <program> <scratch folder> <picture>

Keys come through mutter's RemoteDesktop interface on the private session bus that
desktop-compositor.sh started; what the program asks and what mutter answers is read from the program's
own protocol log (WAYLAND_DEBUG=client). That log holds the program's second connection too
(the one that reads the monitors' modes), whose object numbers are its own: its few outputs are
numbered below any Qt binds, so an output's number names one output here.
Prints one line per case.
"""

import os
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realx"))
from desktop import application, children, dialog_takes_return, end_program, fail, poll, \
    text_of  # noqa: E402

PROGRAM, SCRATCH, PICTURE = (os.path.abspath(a) for a in sys.argv[1:4])
BUS = Gio.bus_get_sync(Gio.BusType.SESSION)

WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG)
KEY_RETURN, KEY_ESCAPE, KEY_F11, KEY_RIGHT, KEY_UP = 0xff0d, 0xff1b, 0xffc8, 0xff53, 0xff52
KEY_CONTROL, KEY_SHIFT, KEY_SUPER = 0xffe3, 0xffe1, 0xffeb


def call(name, path, interface, method, arguments=None, reply=None):
    try:
        return BUS.call_sync(name, path, interface, method, arguments,
                             reply and GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 20000,
                             None).unpack()
    except GLib.Error as error:
        fail(f"{interface}.{method}: {error.message}")


# ---- mutter ----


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


class Mutter:
    """One headless mutter with its own runtime folder and settings; its monitors are
    virtual ones of the given sizes, left to right."""

    DESKTOP = "GNOME"

    def __init__(self, name, monitors, logical):
        self.runtime = os.path.join(SCRATCH, name)
        os.makedirs(os.path.join(self.runtime, "config", "glib-2.0", "settings"), mode=0o700)
        # mutter's settings of its own: the fractional scaling that gives the logical layout,
        # or none; the user's settings are never read.
        features = "['scale-monitor-framebuffer']" if logical else "@as []"
        with open(os.path.join(self.runtime, "config", "glib-2.0", "settings", "keyfile"),
                  "w") as keyfile:
            keyfile.write(f"[org/gnome/mutter]\nexperimental-features={features}\n")
        self.environment = dict(os.environ, XDG_RUNTIME_DIR=self.runtime,
                                XDG_CONFIG_HOME=os.path.join(self.runtime, "config"),
                                GSETTINGS_BACKEND="keyfile")
        for variable in ("WAYLAND_DISPLAY", "DISPLAY"):
            self.environment.pop(variable, None)
        command = ["mutter", "--headless", "--wayland", "--no-x11"]
        for size in monitors:
            command += ["--virtual-monitor", size]
        self.log = open(os.path.join(SCRATCH, f"mutter-{name}.log"), "wb")
        # Its focus decisions go to its log, which a failure shows.
        self.process = subprocess.Popen(command, env=dict(self.environment, MUTTER_DEBUG="focus"),
                                        stdout=self.log, stderr=self.log, start_new_session=True)
        socket = os.path.join(self.runtime, "wayland-0")
        poll("mutter's Wayland socket", 30,
             lambda: self.alive() and os.path.exists(socket) and socket)
        self.display = socket
        # Each of its interfaces takes its name on the bus in its own time, after the socket.
        for interface in ("DisplayConfig", "RemoteDesktop"):
            poll(f"mutter's {interface} on the bus", 30,
                 lambda: self.alive() and self.on_bus("org.gnome.Mutter." + interface))

    def alive(self):
        if self.process.poll() is not None:
            fail(f"mutter ended ({self.process.returncode})")
        return True

    @staticmethod
    def on_bus(name):
        reply = BUS.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                              GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def state(self):
        return call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                    "org.gnome.Mutter.DisplayConfig", "GetCurrentState")

    def configure(self, scales, layout_mode):
        """Each monitor at its scale, left to right along the top, in the layout mode
        (1 logical, 2 physical); waits until mutter says it holds."""
        serial, monitors, _, properties = self.state()
        logical = []
        x = 0
        for (ids, modes, _), scale in zip(monitors, scales):
            mode = next(m for m in modes if m[6].get("is-current"))
            if not any(abs(s - scale) < 1e-6 for s in mode[5]):
                fail(f"mutter offers no scale {scale} for {mode[0]}: {mode[5]}")
            scale = min(mode[5], key=lambda s: abs(s - scale))
            logical.append((x, 0, scale, 0, x == 0, [(ids[0], mode[0], {})]))
            x += mode[1] if layout_mode == 2 else round(mode[1] / scale)
        # Without fractional scaling mutter keeps its physical layout and takes no choice.
        chosen_mode = {"layout-mode": GLib.Variant("u", layout_mode)} \
            if properties.get("supports-changing-layout-mode") else {}
        call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
             "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
             GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
                          (serial, 1, logical, chosen_mode)))

        def holds():
            _, _, now, properties = self.state()
            return properties["layout-mode"] == layout_mode and \
                [(m[0], m[1], round(m[2], 3)) for m in now] == \
                [(m[0], m[1], round(m[2], 3)) for m in logical]
        poll("mutter to take the monitor configuration", 20, holds)
        return self.monitors()

    def monitors(self):
        """connector -> its position in the layout and its size in a window's own units (its
        mode's size over its scale in either layout mode), and its scale."""
        _, monitors, logical, _ = self.state()
        sizes = {ids[0]: next((m[1], m[2]) for m in modes if m[6].get("is-current"))
                 for ids, modes, _ in monitors}
        found = {}
        for x, y, scale, _, _, connectors, _ in logical:
            width, height = sizes[connectors[0][0]]
            width, height = round(width / scale), round(height / scale)
            found[connectors[0][0]] = ((x, y, width, height), scale)
        return found

    def stop(self):
        end_compositor(self.process, self.log)


class Typing:
    """Keys typed as keysyms through a compositor's virtual keyboard; key() says how."""

    def tap(self, keysym, *held):
        for modifier in held:
            self.key(modifier, True)
        self.key(keysym, True)
        self.key(keysym, False)
        for modifier in reversed(held):
            self.key(modifier, False)

    def type(self, text):
        for character in text:
            self.tap(ord(character))


class Input(Typing):
    """A RemoteDesktop session: one keyboard and pointer for the whole run, as a real seat
    has, so that no key is typed on a keyboard the program has not seen yet."""

    INTERFACE = "org.gnome.Mutter.RemoteDesktop.Session"

    def __init__(self):
        self.session = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                            "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")[0]
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE, "Start")
        # mutter makes the virtual keyboard at its first key: a Shift now, before the program
        # comes, so that the seat it meets has its keyboard already.
        self.tap(0xffe1)
        # And its pointer at its first motion: moved now, so that the next one counts.
        self.pointer_by(1, 1)

    def key(self, keysym, pressed):
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE,
             "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))

    def pointer_by(self, dx, dy):
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE,
             "NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(dx), float(dy))))


# ---- the program's protocol log ----


# An object in the protocol log: libwayland before 1.23 writes interface@id, from 1.23 on
# interface#id.
OBJECT = r"[@#](\d+)"


def objects_in(arguments, interface=""):
    """The ids of the objects the arguments name, of that interface where one is given."""
    return re.findall((re.escape(interface) if interface else "") + OBJECT, arguments)


class Objects:
    """What ties the log's object ids together: each output's layout position, and the
    wl_surface under each xdg_surface and the xdg_surface under each xdg_toplevel."""

    def __init__(self):
        self.outputs, self.surface_of, self.toplevel_of = {}, {}, {}

    def take(self, kind, number, message, arguments):
        """Notes what the message ties together; true when it was such a message."""
        if kind == "wl_output" and message == "geometry":
            self.outputs[number] = tuple(int(a) for a in arguments.split(",")[:2])
        elif kind == "xdg_wm_base" and message == "get_xdg_surface":
            new, wl_surface = objects_in(arguments)[:2]
            self.surface_of[new] = wl_surface
        elif kind == "xdg_surface" and message == "get_toplevel":
            self.toplevel_of[objects_in(arguments)[0]] = number
        else:
            return False
        return True

    def output_entered(self, arguments):
        return self.outputs.get(objects_in(arguments)[0], ())


# Qt's "no largest size". Qt 6.4 sends it as 0; Qt 6.8 adds its own frame to it and sends that.
NO_LIMIT = 16777215


class ProtocolLog:
    """What the program's picture windows asked of mutter and were told, read from
    WAYLAND_DEBUG=client."""

    # From libwayland 1.23 on, each line also names its event queue, "{Default Queue}".
    LINE = re.compile(r"^\[[ 0-9.]+\] +(?:\{[^}]*\} +)?(-> )?(\w+)" + OBJECT +
                      r"\.(\w+)\((.*)\)$")

    def __init__(self, path):
        self.path = path

    def messages(self):
        """Each request (request true) and event of the log: its interface, object id, message
        and arguments, in order."""
        with open(self.path, errors="replace") as log:
            for line in log:
                match = self.LINE.match(line.strip())
                if match:
                    request, kind, number, message, arguments = match.groups()
                    yield bool(request), kind, number, message, arguments

    def main_window_outputs(self):
        """The layout positions of the outputs the main window's surface is on now."""
        objects = Objects()
        surface, on = None, set()
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments == '"Orvanta"' and surface is None:
                surface = objects.surface_of.get(objects.toplevel_of.get(number))
            elif kind == "wl_surface" and number == surface and not request and \
                    message in ("enter", "leave"):
                (on.add if message == "enter" else on.discard)(objects.output_entered(arguments))
        return on

    def output_scales(self):
        """The whole-number scales the outputs announced."""
        return {int(arguments) for _, kind, _, message, arguments in self.messages()
                if kind == "wl_output" and message == "scale"}

    def main_window_geometry(self):
        """The main window's last window geometry (x, y, width, height): what the compositor
        and the user take as the window, whatever shadow the toolkit draws around it."""
        objects = Objects()
        xdg_surface, geometry = None, None
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments == '"Orvanta"' and xdg_surface is None:
                xdg_surface = objects.toplevel_of.get(number)
            elif kind == "xdg_surface" and message == "set_window_geometry" and request and \
                    number == xdg_surface:
                geometry = tuple(int(a) for a in arguments.split(","))
        return geometry

    def keyboard_on_picture_window(self):
        """Whether the keyboard was last given to the newest picture window's surface: mutter
        focused it, whatever Qt made of that."""
        objects = Objects()
        newest, keyboard_on = None, None
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments.startswith('"Picture --> '):
                newest = objects.surface_of.get(objects.toplevel_of.get(number))
            elif kind == "wl_keyboard" and not request and message in ("enter", "leave"):
                surface = objects_in(arguments, "wl_surface")
                keyboard_on = surface[0] if message == "enter" and surface else None
        return newest is not None and keyboard_on == newest

    def pointer_pictures(self):
        """How many pictures the program attached to its pointer's surfaces, how many frame
        callbacks it asked of them, and how many pointers it named by their shape alone (the
        cursor-shape protocol, where the compositor draws the theme's). Qt 6.4 asks for a frame
        callback at each picture of an animated cursor and frees it while running it
        (QTBUG-117067): the program must show still ones there."""
        cursors, attached, frames, shapes = set(), 0, 0, 0
        for request, kind, number, message, arguments in self.messages():
            if not request:
                continue
            if kind == "wl_pointer" and message == "set_cursor":
                cursors.update(objects_in(arguments, "wl_surface"))
            elif kind == "wp_cursor_shape_device_v1" and message == "set_shape":
                shapes += 1
            elif kind == "wl_surface" and number in cursors:
                if message == "attach":
                    attached += 1
                elif message == "frame":
                    frames += 1
                elif message == "destroy":
                    cursors.discard(number)
        return attached, frames, shapes

    def binds(self, interface):
        """Whether the program bound the compositor's global of that interface."""
        return any(kind == "wl_registry" and message == "bind" and request and
                   f'"{interface}"' in arguments
                   for request, kind, _, message, arguments in self.messages())

    def showings(self):
        """Each picture window shown so far: its last window geometry (x, y, width, height),
        the last size mutter configured it to, whether it was ever configured at a size of
        mutter's own choosing, the wl_outputs its surface entered, by layout position, and
        whether its size is free (no maximum at its last commit)."""
        objects = Objects()
        shown = []
        current = {}      # xdg_toplevel id -> record, while it lives
        by_surface = {}   # wl_surface id -> record, while it lives
        parents = {}      # xdg_toplevel id -> whether it was given a parent
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments.startswith('"Picture --> '):
                if number not in current:
                    record = {"geometry": None, "configured": [], "imposed": False,
                              "outputs": [], "parent": parents.get(number, False), "surface": objects.toplevel_of.get(number)}
                    current[number] = record
                    shown.append(record)
                    by_surface[objects.surface_of.get(record["surface"])] = record
            elif kind == "xdg_toplevel" and message == "set_parent" and request:
                parents[number] = "nil" not in arguments
            elif kind == "xdg_toplevel" and message == "set_max_size" and request and \
                    number in current:
                limits = [int(a) for a in arguments.split(",")]
                current[number]["free_pending"] = all(l == 0 or l >= NO_LIMIT for l in limits)
            elif kind == "wl_surface" and message == "commit" and request and \
                    number in by_surface:
                record = by_surface[number]
                record["free"] = record.get("free_pending", record.get("free", False))
            elif kind == "xdg_toplevel" and message == "destroy" and request:
                record = current.pop(number, None)
                if record:
                    by_surface.pop(objects.surface_of.get(record["surface"]), None)
            elif kind == "xdg_toplevel" and message == "configure" and not request and \
                    number in current:
                width, height = [int(a) for a in arguments.split(",")[:2]]
                if width and height:
                    current[number]["configured"].append((width, height))
            elif kind == "xdg_surface" and message == "set_window_geometry" and request:
                for record in current.values():
                    if record["surface"] == number:
                        record["geometry"] = tuple(int(a) for a in arguments.split(","))
            elif kind == "wl_surface" and message == "enter" and not request and \
                    number in by_surface:
                by_surface[number]["outputs"].append(objects.output_entered(arguments))
        return shown


# ---- the program ----


def start_program(mutter, log_path):
    # The desktop's name, as its session gives it: Qt 6.8 draws GNOME's own title bar (with
    # an invisible shadow around it) where it is GNOME.
    environment = dict(mutter.environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       WAYLAND_DISPLAY=mutter.display, WAYLAND_DEBUG="client",
                       XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP=mutter.DESKTOP,
                       HOME=SCRATCH)
    for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_ACCESSIBILITY", "XDG_CONFIG_HOME",
                 "GSETTINGS_BACKEND"):
        environment.pop(name, None)
    log = open(log_path, "wb")
    return subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=log,
                            cwd=os.path.dirname(PICTURE))


def windows_of(app):
    """The program's windows as (accessible, name, visible), leaving out any that goes while
    it is read: a window that closes leaves a stale entry for a moment."""
    found = []
    for child in children(app):
        try:
            if child.getRole() in WINDOW_ROLES:
                found.append((child, child.name,
                              child.getState().contains(pyatspi.STATE_VISIBLE)))
        except GLib.Error:
            pass
    return found


def frame_named(app, test, what):
    def find():
        return next((child for child, name, _ in windows_of(app) if test(name)), None)
    return poll(what, 30, find)


def active(frame):
    return frame.getState().contains(pyatspi.STATE_ACTIVE)


def holds_text(node, text, depth=0):
    """Whether an editable text field at or below node holds exactly text."""
    if node.getRole() == pyatspi.ROLE_TEXT and \
            node.getState().contains(pyatspi.STATE_EDITABLE) and text_of(node) == text:
        return True
    return depth < 8 and any(holds_text(child, text, depth + 1) for child in children(node))


def open_by_keyboard(keys, app, main, name):
    """Opens the file of this name in the folder the program started in (where its file
    dialog starts), typed into the dialog and checked there before Return: a completion list
    that comes up while the name is typed may take a key."""
    poll("the main window to be active", 30, lambda: active(main))
    keys.tap(ord("o"), KEY_CONTROL)
    dialog = frame_named(app, lambda title: title == "Open", "a file dialog after Ctrl+O")
    poll("the file dialog to be active", 20, lambda: active(dialog))
    for attempt in range(3):
        keys.tap(ord("a"), KEY_CONTROL)
        keys.type(name)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not holds_text(dialog, name):
            time.sleep(0.2)
        if holds_text(dialog, name):
            break
    else:
        fail(f"the file dialog's name field did not come to hold {name!r}")
    keys.tap(KEY_RETURN)

    def closed():
        return not any(name == "Open" for _, name, _ in windows_of(app))
    dialog_takes_return(closed, lambda: keys.tap(KEY_RETURN))


def picture_box(frame):
    """The picture box inside the picture window, named after the picture once loaded."""
    def walk(node, depth=0):
        if node.getRole() == pyatspi.ROLE_IMAGE or node.name == os.path.basename(PICTURE):
            return node
        if depth > 4:
            return None
        for child in children(node):
            found = walk(child, depth + 1)
            if found:
                return found
        return None
    return walk(frame)


def settled(log, count):
    """The count-th picture window's record once its window geometry has stopped changing:
    three readings 0.3 s apart that agree."""
    last = [None, 0]

    def steady():
        shown = log.showings()
        if len(shown) < count or shown[count - 1]["geometry"] is None:
            return None
        now = (shown[count - 1]["geometry"], tuple(shown[count - 1]["configured"]),
               tuple(shown[count - 1]["outputs"]))
        last[1] = last[1] + 1 if now == last[0] else 0
        last[0] = now
        return last[1] >= 2 and shown[count - 1]

    return poll(f"picture window {count} to settle", 30, lambda: steady() or time.sleep(0.3))


def f11_three_times(keys, app, main, log, monitor_sizes, maximize=None):
    caption = "Picture --> " + PICTURE
    seen = []
    for showing in range(1, 4):
        poll("the main window to be active before F11", 30, lambda: active(main))
        keys.tap(KEY_F11)
        frame = frame_named(app, lambda name: name == caption, "the picture window")
        poll(lambda: "the picture window to be active (mutter " +
             ("gave" if log.keyboard_on_picture_window() else "did not give") +
             " it the keyboard)", 30, lambda: active(frame))
        poll("the picture in the picture window", 30,
             lambda: (lambda box: box and box.name == os.path.basename(PICTURE))(
                 picture_box(frame)))
        seen.append(settled(log, showing))
        if showing == 3:
            # The user can still maximize it, with GNOME's own key, once the window has let its
            # size go: the limits hold from the commit after them, which a busy program makes late.
            poll("the picture window's size to be free", 30,
                 lambda: log.showings()[2].get("free"))
            keys.tap(*(maximize or (KEY_UP, KEY_SUPER)))
            poll("the picture window to be maximized by Super+Up", 30,
                 lambda: any(size in monitor_sizes for size in log.showings()[2]["configured"]))
        keys.tap(KEY_ESCAPE)

        def closed():
            return not any(name == caption and visible for _, name, visible in windows_of(app))
        poll("Escape to close the picture window", 20, closed)
    return seen


# The main window's outer size as designed: with a title bar the program draws, the title bar
# is inside it.
MAIN_WINDOW_SIZE = (416, 471)


def main_window_size(geometry):
    """The failure, if any, of a main window whose window geometry is not its designed size."""
    size = geometry and geometry[2:]
    return [] if size == MAIN_WINDOW_SIZE else \
        [f"the main window is {size}, not {MAIN_WINDOW_SIZE}"]


def program_qt():
    """The Qt version the program runs with, from the name of the QtCore library it loads."""
    listed = subprocess.run(["ldd", PROGRAM], capture_output=True, text=True).stdout
    found = re.search(r"libQt6Core\.so\.6 => (\S+)", listed)
    if not found:
        fail(f"ldd names no QtCore for {PROGRAM}")
    version = re.search(r"\.so\.(\d+)\.(\d+)", os.path.realpath(found.group(1)))
    if not version:
        fail(f"no version in the name of {os.path.realpath(found.group(1))}")
    return tuple(int(part) for part in version.groups())


# From this Qt on the program shows the theme's busy pointer on Wayland, animated or not.
THEME_POINTER_QT = (6, 7)


def busy_pointer(log):
    """The failure, if any, of the program's pointer. Before Qt 6.7 it must never ask for frame
    callbacks: an animated one crashes Qt 6.4's Wayland client at times. From 6.7 on it is the
    theme's, which a compositor that offers the cursor-shape protocol draws from its name: the
    program then attaches no picture of its own."""
    attached, frames, _ = log.pointer_pictures()
    if program_qt() < THEME_POINTER_QT:
        return [f"the pointer asked for {frames} frame callbacks: an animated cursor"] \
            if frames else []
    if log.binds("wp_cursor_shape_manager_v1") and attached:
        return [f"the pointer showed {attached} pictures of the program's own, not the theme's"]
    return []


def pointer_line(log):
    attached, frames, shapes = log.pointer_pictures()
    return f"pointer: {attached} pictures, {frames} frame callbacks, {shapes} theme shapes"


def run_case(name, monitors, scales, layout_mode):
    mutter = Mutter(name, monitors, logical=layout_mode == 1)
    process = None
    try:
        # The RemoteDesktop session belongs to this mutter.
        keys = Input()
        layout = mutter.configure(scales, layout_mode)
        connectors = list(layout)
        wanted = connectors[-1]
        (x, y, width, height), _ = layout[wanted]
        log_path = os.path.join(SCRATCH, f"orvanta-{name}.log")
        process = start_program(mutter, log_path)
        app = application(process.pid)
        main = frame_named(app, lambda n: n == "Orvanta", "the main window on the bus")
        open_by_keyboard(keys, app, main, os.path.basename(PICTURE))
        poll(lambda: "the picture in the preview (the program " +
             (f"ended with {process.returncode}" if process.poll() is not None else
              "holds " + repr([c.name for c in children(main)])) + ")", 30, lambda: process.poll() is None and
             any(c.name == os.path.basename(PICTURE) for c in children(main)))
        log = ProtocolLog(log_path)
        # As the program sized it: a compositor may resize it once it moves to another output.
        main_window = log.main_window_geometry()
        if len(monitors) > 1:
            # GNOME's own keys move the main window to the monitor on the right; the pointer
            # stays on the first.
            poll("the main window to be active", 30, lambda: active(main))
            keys.tap(KEY_RIGHT, KEY_SUPER, KEY_SHIFT)
            poll(f"the main window to move onto {wanted}", 30,
                 lambda: log.main_window_outputs() == {(x, y)})
        seen = f11_three_times(keys, app, main, log, [m[0][2:] for m in layout.values()])
        expected = (width - 10, height - 50)
        places = []
        for record in seen:
            gx, gy, gw, gh = record["geometry"]
            places.append(((gw, gh), record["configured"], tuple(record["outputs"]),
                           record["parent"]))
        failures = []
        for number, ((size, configured, outputs, parent)) in enumerate(places, 1):
            if size != expected:
                failures.append(f"F11 {number}: outer {size}, not {expected}")
            # While its size is fixed, mutter may answer with that size less Qt's title bar
            # (Qt 6.4 gives it the limits of the client area), which Qt leaves alone.
            if (width, height) in configured or any(c[0] > size[0] or c[1] > size[1]
                                                    for c in configured):
                failures.append(f"F11 {number}: mutter configured it to {configured}")
            # With two monitors mutter 43 opens it on the one under the pointer, whatever
            # Qt 6.4 can tell it (an xdg parent did not change that): only one, though.
            if len(set(outputs)) != 1 or (len(monitors) == 1 and outputs[0] != (x, y)):
                failures.append(f"F11 {number}: entered outputs at {list(outputs)}")
        failures += main_window_size(main_window)
        failures += busy_pointer(log)
        line = (f"mutter {name:24} F11 1-3: outer " +
                ", ".join(f"{s[0]}x{s[1]} on output at {o}" for s, _, o, _ in places) +
                f"; wanted {expected[0]}x{expected[1]} on {wanted} at {(x, y)}; " +
                f"{pointer_line(log)}; main window " +
                "x".join(str(side) for side in main_window[2:]))
        print(line, flush=True)
        if failures:
            fail(f"mutter {name}: " + "; ".join(failures))
        if process.poll() is not None:
            fail(f"the program ended by itself ({process.returncode})")
    finally:
        end_program(process)
        mutter.stop()


def main():
    cases = [
        ("scale 1", ["1920x1080"], [1], 2),
        ("scale 2 physical", ["1920x1080"], [2], 2),
        ("scale 2 logical", ["1920x1080"], [2], 1),
        ("scale 1.5 logical", ["1920x1080"], [1.5], 1),
        ("two monitors at 1 and 2, pointer away", ["1920x1080", "2560x1440"], [1, 2], 2),
    ]
    chosen = os.environ.get("ORVANTA_MUTTER_CASES")
    for name, monitors, scales, layout_mode in cases:
        if not chosen or name in chosen.split(";"):
            run_case(name, monitors, scales, layout_mode)
    print("ok")


if __name__ == "__main__":
    main()
