"""The picture window on X11 with two monitors (a primary 1920 x 1080 and a 1280 x 1024 one right
of it) at scale 1 and 2, under one window manager or none: Open by the keyboard, then with the
main window on each monitor F11 three times. Each time the outer rectangle, frame included, must
be the monitor's width - 10 by height - 50 points, one point in from its corner; at scale 2 the
picture window must be drawn at full resolution. Prints one line per case.

    screens.py <program> <scratch folder> <picture> <window manager or none>

Run by screens.sh, whose X server and window manager these are.
"""

import os
import subprocess
import sys

import edges
import stripes
from waits import end_program, fail, poll, run
from scenes.open_file import open_by_keyboard
from scenes.picture_window import f11_three_times
from x11 import X11, screenshot

PROGRAM, SCRATCH, PICTURE, WM = sys.argv[1:5]
MONITORS = (("primary", (0, 0, 1920, 1080)), ("second", (1920, 0, 1280, 1024)))
SHOT = os.path.join(SCRATCH, "screen.ppm")


def start(scale):
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=str(scale))
    for name in ("QT_SCREEN_SCALE_FACTORS", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        environment.pop(name, None)
    log = open(os.path.join(SCRATCH, "orvanta.log"), "ab")
    return subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=log)


def preview_shows_stripes(driver, main, scale):
    """The preview (184 x 129 points at 89, 0 in the main window, the picture in its top rows)
    shows the stripes. Not painted yet, it can still show the file dialog that was over it."""
    x, y, _, _ = driver.client(main)
    counts = stripes.column_shades(edges.read_ppm(screenshot(SHOT)), x + 89 * scale, y,
                                   184 * scale, 100 * scale)
    return stripes.shows_stripes(counts)


def near(rect, expected):
    """Qt knows the frame only in whole points: at scale 2 a frame side of an odd number of
    pixels is taken as one pixel wider than it is, which leaves the window up to a pixel further
    in and up to two smaller."""
    (x, y, w, h), (ex, ey, ew, eh) = rect, expected
    return ex <= x <= ex + 1 and ey <= y <= ey + 1 and ew - 2 <= w <= ew and eh - 2 <= h <= eh


def full_resolution(driver, window, what):
    counts = edges.edges_inside_pairs(edges.read_ppm(screenshot(SHOT)), *driver.client(window))
    if not edges.full_resolution(counts):
        fail(f"{what}: drawn at half resolution ({counts[0]} {counts[1]})")
    return f", full resolution ({counts[0]} of {counts[1]} edges inside pairs)"


def frame_made_room(driver, window, expected, scale, what):
    """A window manager may frame a window again without touching it (openbox adds its grip once
    the window can be resized): said as a window manager says it, a title bar 20 points high
    must be made room for inside the same rectangle."""
    title = 20 * scale
    run("xprop", "-id", window, "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS",
        f"0, 0, {title}, 0")
    x, y, w, h = expected
    poll(lambda: f"{what}: a frame that came later to take room (client "
         f"{driver.client(window)}, outer wanted {expected})", 10,
         lambda: driver.client(window) == (x, y + title, w, h - title))


def maximized_by_double_click(driver, window, rect, what):
    """Its size is fixed only until it is active (GNOME maximizes a window that covers most of
    its monitor and can be resized): the user can still maximize it, with a double-click on its
    title bar."""
    top = driver.frame(window)[2]
    x, y, w, _ = rect
    run("xdotool", "mousemove", "--sync", str(x + w // 2), str(y + top // 2), "click",
        "--repeat", "2", "--delay", "80", "1")

    def maximized():
        state = run("xprop", "-id", window, "_NET_WM_STATE").decode()
        return "MAXIMIZED_VERT" in state and "MAXIMIZED_HORZ" in state

    poll(f"{what}: a double-click on the title bar to maximize the picture window", 20, maximized)


def on_monitor(driver, main, scale, name, monitor):
    mx, my, mw, mh = monitor
    try:  # --sync waits for a move, and there is none where the window is already
        subprocess.run(["xdotool", "windowmove", "--sync", main, str(mx + 100), str(my + 100)],
                       timeout=15, check=False)
    except subprocess.TimeoutExpired:
        pass
    # The move's notification reaches the program before any key typed after it, so F11 finds
    # the main window on its new screen without waiting for anything more.
    poll(f"the main window to move onto the {name} monitor", 10,
         lambda: (driver.outer(main) or (-1,))[0] >= mx)
    expected = (mx + scale, my + scale, mw - 10 * scale, mh - 50 * scale)
    what = f"{WM}, scale {scale}, {name} monitor"
    seen = [""]

    def at_third(window, rect):
        # The frame is exactly where the program asked, placed by the program alone and by each
        # window manager at scale 1.
        if not (rect == expected or (WM != "none" and scale == 2 and near(rect, expected))):
            fail(f"{what}: outer {rect}, not {expected}")
        if scale == 2:
            seen[0] = full_resolution(driver, window, what)
        driver.focus(window)
        if WM == "none":
            frame_made_room(driver, window, expected, scale, what)
        else:
            maximized_by_double_click(driver, window, rect, what)

    rects = f11_three_times(driver, main, "Picture --> " + PICTURE, what, at_third)
    x, y, w, h = rects[0]
    print(f"X11, window manager {WM}, scale {scale}, main on the {name} monitor: outer at F11 1-3 "
          f"{w}x{h} at {x},{y} device pixels{seen[0]}", flush=True)


def run_case(scale):
    process = start(scale)
    try:
        driver = X11(process.pid, managed=WM != "none")
        main = poll("the main window", 60, lambda: driver.find("Orvanta"))
        open_by_keyboard(driver, main, PICTURE)
        # As a user does, F11 waits for the file to be shown: pressed while the Open still waits
        # for the report, it would find no file yet.
        poll("the opened picture in the preview", 30,
             lambda: preview_shows_stripes(driver, main, scale))
        for name, monitor in MONITORS:
            on_monitor(driver, main, scale, name, monitor)
        if process.poll() is not None:
            fail(f"the program ended by itself ({process.returncode})")
    finally:
        end_program(process)


for scale in (1, 2):
    run_case(scale)
