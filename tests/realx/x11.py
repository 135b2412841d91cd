"""The driver for an X server (Xvfb or Xvnc), with or without a window manager: xdotool types
and gives the focus, xwininfo and the window manager's _NET_FRAME_EXTENTS say where a window is.

    x11.py open <program pid> <path>   Opens the file by the keyboard (for the shell tests)
"""

import re
import subprocess
import sys

from waits import fail, poll, run, settled
from scenes.open_file import open_by_keyboard


def exact(caption):
    """An extended regular expression (xdotool's) that matches the caption alone."""
    return "^" + re.sub(r"([.\[\](){}*+?|^$\\])", r"\\\1", caption) + "$"


class X11:
    def __init__(self, pid, managed=False):
        self.pid = pid
        # Under a window manager the focus is asked of it; without one, set directly.
        self.managed = managed

    def matching(self, pattern):
        """The program's visible windows whose caption matches. A window that goes while xdotool
        looks at it makes xdotool fail with an X error; it looks again."""
        for _ in range(3):
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    str(self.pid), "--name", pattern], capture_output=True,
                                   timeout=15)
            if found.returncode == 0 or b"X Error" not in found.stderr:
                return found.stdout.decode().split()
        return []

    def find(self, caption):
        return (self.matching(exact(caption)) or [None])[0]

    def shown(self, window):
        return window in self.matching(".")

    def focus(self, window):
        run("xdotool", "windowactivate" if self.managed else "windowfocus", "--sync", window)

    def press(self, *keys):
        run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        run("xdotool", "type", "--delay", "15", text)

    def typed(self, dialog, text):
        return True

    def client(self, window):
        """(x, y, width, height) of the window's own area on the screen, in device pixels.
        xdotool's getwindowgeometry adds the offset inside the frame twice, so xwininfo says."""
        said = subprocess.run(["xwininfo", "-id", window], capture_output=True,
                              timeout=15).stdout.decode()
        if "Absolute upper-left X" not in said:  # not mapped yet, or gone a moment
            return None
        fields = {}
        for name, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                            ("width", "Width"), ("height", "Height")):
            fields[name] = int(re.search(rf"^ *{label}: *(-?\d+)$", said, re.M).group(1))
        return fields["x"], fields["y"], fields["width"], fields["height"]

    def frame(self, window):
        """The sides (left, right, top, bottom) of the frame the window manager put around it."""
        said = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True,
                              timeout=15).stdout.decode()
        found = re.search(r"= *(\d+), *(\d+), *(\d+), *(\d+)", said)
        return tuple(int(side) for side in found.groups()) if found else (0, 0, 0, 0)

    def outer(self, window):
        """(x, y, width, height) of the window with its frame, in device pixels."""
        client = self.client(window)
        if client is None:
            return None
        x, y, width, height = client
        left, right, top, bottom = self.frame(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def measure(self, window, showing):
        return settled(f"picture window {showing} to settle", lambda: self.outer(window))


def screenshot(path):
    """The whole screen as a PPM file. A window that goes while xwd reads the screen makes it
    fail with an X error: it reads again."""
    for _ in range(3):
        shot = subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- ppm:-"],
                              capture_output=True, timeout=60)
        if shot.returncode == 0 and shot.stdout:
            with open(path, "wb") as out:
                out.write(shot.stdout)
            return path
    fail(f"no screenshot: {shot.stderr[-300:]!r}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["open"]:
        driver = X11(int(sys.argv[2]))
        main = poll("the main window", 20, lambda: driver.find("Orvanta"))
        open_by_keyboard(driver, main, sys.argv[3])
    else:
        fail(f"no such command: {sys.argv[1:]}")
