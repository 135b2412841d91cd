"""Drives Orvanta natively in a headless sway, as a person would with the keyboard, and reads it
as a screen reader does: Open, the report and the label, a step, then F11 three times with
Escape between on one output and with the main window on a second, at scale 1 and 2, with the
title bar drawn by sway (server-side) and by the program (client-side). Prints one line per case.

    drive.py <program> <scratch folder> <first picture> <second picture>

Run by picture-window.sh, whose compositor (SWAYSOCK, WAYLAND_DISPLAY) and buses these are.
"""

import os
import signal
import subprocess
import sys

import pyatspi

from sway import Sway, outputs, sway
import edges  # the path to tests/realx is sway's
from desktop import application, frame_named, label_becomes, part, text_of
from scenes.open_file import open_by_keyboard
from scenes.picture_window import close_by_escape, f11_three_times
from scenes.step import step_forward
from waits import end_program, fail, poll, run

PROGRAM, SCRATCH, FIRST, SECOND = sys.argv[1:5]
APP_ID = "io.github.orvanta.Orvanta"
PRIMARY = "HEADLESS-1"
SECONDARY = "HEADLESS-2"


def while_stopped(pid, action):
    """Runs action while the program is stopped, as a busy program is for a moment: whatever
    the action types must wait for the program, not be lost."""
    os.kill(pid, signal.SIGSTOP)
    try:
        action()
    finally:
        os.kill(pid, signal.SIGCONT)


def set_outputs(scale, screens):
    """HEADLESS-1 is 1920 x 1080 pixels; the second output, right of it, 1280 x 720 points.
    sway 1.7 cannot take a headless output away again, so the second comes only once the cases
    with one output are done."""
    sway("output", PRIMARY, "enable resolution 1920x1080 position 0 0 scale", str(scale))
    if screens == 1:
        if list(outputs()) != [PRIMARY]:
            fail(f"one output wanted, sway has {list(outputs())}")
        return
    if SECONDARY not in outputs():
        sway("create_output")
    sway("output", SECONDARY,
         f"enable resolution {1280 * scale}x{720 * scale} position {1920 // scale} 0 scale {scale}")
    poll("the second output", 10, lambda: SECONDARY in outputs())


# ---- the screen, at the output's own resolution ----


def screenshot(output):
    path = os.path.join(SCRATCH, "output.ppm")
    with open(path, "wb") as file:
        file.write(run("grim", "-t", "ppm", "-o", output, "-"))
    return edges.read_ppm(path)


def device_detail(shot, rect, output):
    """What edges.py counts in a window's area, found from sway's rectangle in points."""
    scale = output["scale"]
    return edges.edges_inside_pairs(shot, int((rect["x"] - output["rect"]["x"]) * scale),
                                    int((rect["y"] - output["rect"]["y"]) * scale),
                                    int(rect["width"] * scale), int(rect["height"] * scale))


# ---- the accessibility bus ----


def check_shown(frame, path):
    """The label reads the file's name and the text box holds jhead's report on it."""
    label_becomes(frame, os.path.basename(path))
    report = part(frame, pyatspi.ROLE_TEXT)
    poll(f"jhead's report on {path} in the text box", 20,
         lambda: f"File name    : {path}\n" in text_of(report))


# ---- the steps ----


def start(decoration):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       XDG_RUNTIME_DIR=os.path.join(SCRATCH, "runtime"), HOME=SCRATCH)
    for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "DISPLAY",
                 "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_ACCESSIBILITY"):
        environment.pop(name, None)
    log = open(os.path.join(SCRATCH, f"orvanta-{decoration}.log"), "wb")
    process = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=log)
    if decoration == "client-side":
        # sway 1.7 answers Qt's request for a frame drawn by the compositor with "draw your
        # own" where a window's border is "csd"; Qt then draws its own title bar. The rule is
        # this process's alone; the main window, which may have come before it, is changed too.
        sway(f"for_window [pid={process.pid}]", "border csd")
    main = poll("the main window in sway", 20,
                lambda: Sway(process.pid).windows().get("Orvanta"))[0]
    if main.get("shell") != "xdg_shell":
        fail(f"the main window is a {main.get('shell')} window, not a native Wayland one")
    if decoration == "client-side":
        sway(f"[con_id={main['id']}]", "border csd")
    return process, main


def f11_measures(driver, main, caption, frame=None):
    """The picture window's sway node and output at each of three F11s. With the main window's
    frame on the accessibility bus, the first Escape is typed as a user who clicks the picture
    window and presses Escape at once, while the program is busy: the program still counts the
    main window active when the key comes."""
    def escape(showing, window):
        if frame is None or showing > 1:
            close_by_escape(driver, window, caption)
            return
        driver.focus(main)
        poll("the main window to be active again", 10,
             lambda: frame.getState().contains(pyatspi.STATE_ACTIVE))
        while_stopped(driver.pid, lambda: (driver.focus(window), driver.press("Escape")))
        poll("the picture window to close on Escape", 10, lambda: not driver.shown(window))

    return f11_three_times(driver, main, caption, caption, escape=escape,
                           alike=lambda seen: (seen[0]["geometry"], seen[0]["rect"], seen[1]))


def outer_of(node, decoration):
    """What the user sees as the window: sway's frame around the surface, or the surface whose
    own title bar is part of it."""
    rect = node["rect"]
    if decoration == "client-side":
        return rect["x"], rect["y"], rect["width"], rect["height"]
    title = node["deco_rect"]["height"]
    return rect["x"], rect["y"] - title, rect["width"], rect["height"] + title


def check_case(driver, main, decoration, scale, screens, picture, frame):
    set_outputs(scale, screens)
    wanted = SECONDARY if screens == 2 else PRIMARY
    if screens == 2:
        sway(f"[con_id={main['id']}]", "move container to output", SECONDARY)
    # A new scale leaves the window where it was in points, which may now be off the output.
    sway(f"[con_id={main['id']}]", "move position center")
    main_now = poll(f"the main window on {wanted}", 10,
                    lambda: (lambda w: w and w[1] == wanted and w)(
                        driver.windows().get("Orvanta")))[0]
    output = outputs()[wanted]
    area = output["rect"]
    expected = (min(area["width"] - 10, picture[0]), min(area["height"] - 50, picture[1]))
    caption = "Picture --> " + SECOND
    seen = f11_measures(driver, main_now, caption, frame if scale == 1 else None)

    for node, _ in seen:
        titled = node["deco_rect"]["height"] > 0
        if (node["border"] == "csd") != (decoration == "client-side") or \
                titled != (decoration == "server-side"):
            fail(f"{decoration}: sway has the picture window's border {node['border']}, "
                 f"{'with' if titled else 'without'} its own title bar")
    sizes = [(n["geometry"]["width"], n["geometry"]["height"]) for n, _ in seen]
    places = [outer_of(n, decoration) for n, _ in seen]
    if len(set(sizes)) != 1 or len(set(places)) != 1:
        fail(f"{decoration}, scale {scale}, {screens} screen(s): the F11s differ: {places} {sizes}")
    if sizes[0] != expected:
        fail(f"{decoration}, scale {scale}, {screens} screen(s): the window's own area is "
             f"{sizes[0]}, not {expected}")
    if decoration == "client-side" and places[0][2:] != expected:
        fail(f"client-side: the outer size is {places[0][2:]}, not {expected}")
    if any(o != wanted for _, o in seen):
        fail(f"the picture window came up on {[o for _, o in seen]}, not on {wanted}")
    x, y, w, h = places[0]
    if x < area["x"] or y < area["y"] or x + w > area["x"] + area["width"] or \
            y + h > area["y"] + area["height"]:
        fail(f"{decoration}, scale {scale}: the window {places[0]} passes the output {area}")

    detail = "scale 1"
    if scale == 2:
        # Once more, to look at it.
        driver.focus(main_now)
        driver.press("F11")
        node, _ = driver.measure(poll("the picture window", 30, lambda: driver.find(caption)), 4)
        shot = screenshot(wanted)
        in_picture = device_detail(shot, node["rect"], output)
        in_main = device_detail(shot, main_now["rect"], output)
        for counts, what in ((in_picture, "picture window"), (in_main, "main window")):
            if not edges.full_resolution(counts):
                fail(f"{decoration} on {wanted} at scale 2: the {what} is drawn at half "
                     f"resolution ({counts[0]} of {counts[1]} sharp edges inside device-pixel "
                     f"pairs)")
        detail = (f"full resolution ({in_picture[0]}/{in_picture[1]} and {in_main[0]}/"
                  f"{in_main[1]} edges inside pairs)")
        close_by_escape(driver, node, caption)
    print(f"{decoration:12} scale {scale}  {'main on 2nd' if screens == 2 else 'one screen '}"
          f"  F11 1 and 3: outer {places[0][2]}x{places[0][3]} at {places[0][0]},{places[0][1]}"
          f" (own area {sizes[0][0]}x{sizes[0][1]}) on {wanted}, {detail}")
    if screens == 2:
        sway(f"[con_id={main['id']}]", "move container to output", PRIMARY)


def main():
    picture = (3000, 2000)
    for screens in (1, 2):
        for decoration in ("server-side", "client-side"):
            set_outputs(1, screens)
            process, main = start(decoration)
            try:
                driver = Sway(process.pid)
                app = application(process.pid)
                frame = frame_named(app, lambda name: name == "Orvanta", "the main window")
                open_by_keyboard(driver, main, FIRST)
                check_shown(frame, FIRST)
                step_forward(driver, main, lambda: check_shown(frame, SECOND))
                for scale in (1, 2):
                    check_case(driver, main, decoration, scale, screens, picture, frame)
                if process.poll() is not None:
                    fail(f"the program ended by itself ({process.returncode})")
            finally:
                end_program(process)
    print("ok")


main()
