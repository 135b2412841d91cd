"""Runs Orvanta natively in private virtual KWins (KDE Plasma's compositor), one per case: one
output at scale 1, 2 and 1.5, and two outputs with the main window on the second and the
pointer on the first. In each, F11 three times with Escape between: the picture window's own
area must be the output's width - 10 by height - 50 (KWin draws the title bar around it), never
resized by KWin, on the main window's output; at the third, Meta+PgUp must still maximize it.
Before Qt 6.7 the program's pointer must never ask for frame callbacks, from 6.7 on it must be
the theme's, and the program must not end by itself: Qt 6.4's Wayland client crashed under KWin
in about one run in seven while it animated the busy pointer.

    kwin.py <program> <scratch folder> <picture>

KWin runs from a copy of its binary: the packaged one carries a file capability
(cap_sys_resource) that a container's bounding set refuses at exec, and KWin needs none of it.
Keys come through KWin's fake-input protocol, spoken here by hand; windows and sizes as
desktop_session.py reads them.
"""

import json
import math
import os
import shutil
import socket
import struct
import subprocess
import sys

from desktop_session import end_compositor, f11_case
from scenes.keys import MODIFIERS, NAMED, Keysyms  # the path to tests/realx is desktop_session's
from waits import fail, poll

PROGRAM, SCRATCH, PICTURE = (os.path.abspath(a) for a in sys.argv[1:4])

# What desktop-compositor.sh reports as skipped: KWin cannot run here at all.
CANNOT_RUN = 77


def cannot_run(reason):
    print("SKIP: " + reason, file=sys.stderr)
    sys.exit(CANNOT_RUN)

# Linux key codes of the keys typed, by their keysyms.
KEY_CODES = {NAMED["Return"]: 28, NAMED["Escape"]: 1, NAMED["F11"]: 87, NAMED["Right"]: 106,
             NAMED["Up"]: 103, NAMED["Prior"]: 104, MODIFIERS["ctrl"]: 29,
             MODIFIERS["shift"]: 42, MODIFIERS["super"]: 125, ord("."): 52}
for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    for offset, letter in enumerate(row):
        KEY_CODES[ord(letter)] = first + offset


def wayland_string(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


class FakeInput(Keysyms):
    """A Wayland client of its own that binds org_kde_kwin_fake_input and types with it."""

    def __init__(self, display):
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.settimeout(20)
        self.connection.connect(display)
        self.request(1, 1, struct.pack("=I", 2))  # wl_display.get_registry: registry 2
        self.request(1, 0, struct.pack("=I", 3))  # wl_display.sync: callback 3
        found = None
        for source, opcode, body in self.events_until(3):
            if source == 2 and opcode == 0:  # wl_registry.global
                name, length = struct.unpack("=II", body[:8])
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack("=I", body[8 + length + (-length % 4):][:4])[0]
                if interface == "org_kde_kwin_fake_input":
                    found = (name, version)
        self.offered = found is not None
        if not found:
            return
        self.request(2, 0, struct.pack("=I", found[0]) +
                     wayland_string("org_kde_kwin_fake_input") +
                     struct.pack("=II", min(found[1], 4), 4))
        self.request(4, 0, wayland_string("Orvanta's tests") + wayland_string("typing keys"))

    def request(self, target, opcode, body):
        self.connection.sendall(struct.pack("=II", target, ((8 + len(body)) << 16) | opcode) +
                                body)

    def events_until(self, callback):
        """The events that come before the callback's done."""
        buffer = b""
        while True:
            buffer += self.connection.recv(65536)
            while len(buffer) >= 8:
                source, word = struct.unpack("=II", buffer[:8])
                size = word >> 16
                if len(buffer) < size:
                    break
                body, buffer = buffer[8:size], buffer[size:]
                if source == callback:
                    return
                yield source, word & 0xffff, body

    def sync(self):
        """Waits until KWin has handled every request so far."""
        self.request(1, 0, struct.pack("=I", 5))
        for _ in self.events_until(5):
            pass

    def key(self, keysym, pressed):
        self.request(4, 10, struct.pack("=II", KEY_CODES[keysym], 1 if pressed else 0))
        self.sync()

    def close(self):
        self.connection.close()


class Kwin:
    DESKTOP = "KDE"

    def __init__(self, name, outputs, scale):
        self.runtime = os.path.join(SCRATCH, name.replace(" ", "-"))
        os.mkdir(self.runtime, mode=0o700)
        binary = os.path.join(self.runtime, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        # A home of its own for KWin's settings. KWin offers fake input only to programs a
        # desktop file names, unless told to check no permissions, as its own tests do.
        self.environment = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime,
                                KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        for variable in ("WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                         "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.environment.pop(variable, None)
        # KWin 5 gives a virtual output the scale --scale names. KWin 6 makes it --scale times
        # larger but sets every output it has no settings for at a scale of its own choosing,
        # 1 where the output has no physical size: the scale comes from its settings there.
        os.mkdir(os.path.join(self.runtime, ".config"))
        settings = [{"name": "outputs",
                     "data": [{"connectorName": f"Virtual-{i}", "scale": scale}
                              for i in range(outputs)]},
                    {"name": "setups", "data": []}]
        with open(os.path.join(self.runtime, ".config", "kwinoutputconfig.json"), "w") as file:
            json.dump(settings, file)
        self.log_path = os.path.join(SCRATCH, f"kwin-{name}.log")
        self.log = open(self.log_path, "wb")
        try:
            self.process = subprocess.Popen(
                [binary, "--virtual", "--width", "1920", "--height", "1080", "--output-count",
                 str(outputs), "--scale", str(scale), "--socket", "wayland-0",
                 "--no-lockscreen"],
                env=self.environment, stdout=self.log, stderr=self.log, start_new_session=True)
        except OSError as error:
            # The copy sits in a folder that refuses programs (mounted noexec), say.
            cannot_run(f"KWin does not start here: {error}")
        self.display = os.path.join(self.runtime, "wayland-0")
        poll("KWin's Wayland socket", 60, self.listening)

    def listening(self):
        """Whether KWin's socket is there; KWin that ends before it cannot run here."""
        if self.process.poll() is not None:
            with open(self.log_path, errors="replace") as log:
                said = log.read().strip().splitlines()[-1:]
            cannot_run(f"KWin ended at start ({self.process.returncode}): " +
                       (said[0] if said else "it said nothing"))
        return os.path.exists(self.display)

    def keyboard(self):
        keys = FakeInput(self.display)
        if not keys.offered:
            cannot_run("KWin offers no fake input, so no keys can be typed")
        return keys

    def stop(self):
        end_compositor(self.process, self.log)


def check(seen, expected, wanted, scales, scale):
    failures = []
    for number, record in enumerate(seen, 1):
        size = tuple(record["geometry"][2:])
        if size != expected:
            failures.append(f"F11 {number}: own area {size}, not {expected}")
        if any(c != expected for c in record["configured"]):
            failures.append(f"F11 {number}: KWin configured it to {record['configured']}")
        if set(record["outputs"]) != {wanted}:
            failures.append(f"F11 {number}: entered outputs at {record['outputs']}")
    if scales != {math.ceil(scale)}:
        failures.append(f"KWin's outputs are at scale {sorted(scales)}, not {scale}")
    return failures


def run_case(name, outputs, scale):
    kwin = Kwin(name, outputs, scale)
    try:
        wanted = (1920, 0) if outputs > 1 else (0, 0)
        seen, failures, told, log = f11_case(kwin, kwin.keyboard(), f"kwin {name}", PROGRAM,
                                             PICTURE, SCRATCH, wanted, "super+Prior",
                                             [(1920, 1080)])
        scales = log.output_scales()
        # KWin's outputs are 1920 x 1080 points at every scale.
        failures = check(seen, (1910, 1030), wanted, scales, scale) + failures
        print(f"kwin {name:34} F11 1-3: own area " +
              ", ".join(f"{r['geometry'][2]}x{r['geometry'][3]} on output at "
                        f"{sorted(set(r['outputs']))}" for r in seen) +
              f" (outputs at scale {sorted(scales)}); main window on the output at {wanted}; "
              f"{told}", flush=True)
        if failures:
            fail(f"kwin {name}: " + "; ".join(failures))
    finally:
        kwin.stop()


def main():
    cases = [("scale 1", 1, 1), ("scale 2", 1, 2), ("scale 1.5", 1, 1.5),
             ("two outputs, pointer away", 2, 1)]
    chosen = os.environ.get("ORVANTA_KWIN_CASES")
    for name, outputs, scale in cases:
        if not chosen or name in chosen.split(";"):
            run_case(name, outputs, scale)
    print("ok")


if __name__ == "__main__":
    main()
