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
desktop-compositor.sh started; windows and sizes as desktop_session.py reads them.
Prints one line per case.
"""

import os
import subprocess
import sys

from gi.repository import Gio, GLib

from desktop_session import end_compositor, f11_case
from scenes.keys import Keysyms  # the path to tests/realx is desktop_session's
from waits import fail, poll

PROGRAM, SCRATCH, PICTURE = (os.path.abspath(a) for a in sys.argv[1:4])
BUS = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, arguments=None, reply=None):
    try:
        return BUS.call_sync(name, path, interface, method, arguments,
                             reply and GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 20000,
                             None).unpack()
    except GLib.Error as error:
        fail(f"{interface}.{method}: {error.message}")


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


class Input(Keysyms):
    """A RemoteDesktop session: one keyboard and pointer for the whole run, as a real seat
    has, so that no key is typed on a keyboard the program has not seen yet."""

    INTERFACE = "org.gnome.Mutter.RemoteDesktop.Session"

    def __init__(self):
        self.session = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                            "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")[0]
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE, "Start")
        # mutter makes the virtual keyboard at its first key: a Shift now, before the program
        # comes, so that the seat it meets has its keyboard already.
        self.press("shift")
        # And its pointer at its first motion: moved now, so that the next one counts.
        self.pointer_by(1, 1)

    def key(self, keysym, pressed):
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE,
             "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))

    def pointer_by(self, dx, dy):
        call("org.gnome.Mutter.RemoteDesktop", self.session, self.INTERFACE,
             "NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(dx), float(dy))))


def check(seen, expected, width, height, monitors, x, y):
    failures = []
    for number, record in enumerate(seen, 1):
        size, configured, outputs = tuple(record["geometry"][2:]), record["configured"], \
            record["outputs"]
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
    return failures


def run_case(name, monitors, scales, layout_mode):
    mutter = Mutter(name, monitors, logical=layout_mode == 1)
    try:
        # The RemoteDesktop session belongs to this mutter.
        keys = Input()
        layout = mutter.configure(scales, layout_mode)
        wanted = list(layout)[-1]
        (x, y, width, height), _ = layout[wanted]
        seen, failures, told, _ = f11_case(mutter, keys, f"mutter {name}", PROGRAM, PICTURE,
                                           SCRATCH, (x, y), "super+Up",
                                           [m[0][2:] for m in layout.values()])
        expected = (width - 10, height - 50)
        failures = check(seen, expected, width, height, monitors, x, y) + failures
        print(f"mutter {name:24} F11 1-3: outer " +
              ", ".join(f"{r['geometry'][2]}x{r['geometry'][3]} on output at "
                        f"{tuple(r['outputs'])}" for r in seen) +
              f"; wanted {expected[0]}x{expected[1]} on {wanted} at {(x, y)}; {told}", flush=True)
        if failures:
            fail(f"mutter {name}: " + "; ".join(failures))
    finally:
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
