"""Drives a running Orvanta with the keyboard and reads both windows through the accessibility
bus, as a screen reader would: the file's name in the label (one holding "&", one that is not
UTF-8), jhead's report in the text box, the buttons' names, the Tab order, the picture window's
caption and picture, and an error box's text.

    read-aloud.py <program pid> <scratch folder>

Run by accessibility.sh with Debian's /usr/bin/python3, which has python3-pyatspi; the X
display, the session bus and the accessibility bus are that script's.
"""

import os
import re
import shutil
import sys

import pyatspi

from desktop import application, children, label_becomes, part, text_of
from scenes.open_file import open_by_keyboard
from scenes.step import step_forward
from waits import fail, poll, run
from x11 import X11

PID = int(sys.argv[1])
SCRATCH = os.fsencode(sys.argv[2])
AMPERSAND = b"a&b.jpg"
NOT_UTF8 = b"caf\xe9 %d.jpg"  # numbered: see make_photos
X = X11(PID)


# ---- the accessibility bus, through pyatspi ----


def has_state(accessible, state):
    return accessible.getState().contains(state)


def window(app, role, name_test, what):
    def find():
        for child in children(app):
            if child.getRole() == role and has_state(child, pyatspi.STATE_SHOWING) \
                    and name_test(child.name):
                return child
        return None

    return poll(what, 20, find)


def gone(app, role, name_test, what):
    def none_left():
        return not any(c.getRole() == role and has_state(c, pyatspi.STATE_SHOWING)
                       and name_test(c.name) for c in children(app))

    poll(what, 10, none_left)


def read_out(accessible, indent=""):
    """Prints role and name of an object and its parts, as a screen reader walks them."""
    line = f"{indent}[{accessible.getRoleName()}] {accessible.name!r}"
    if accessible.description:
        line += f" ({accessible.description})"
    print(line)
    for child in children(accessible):
        if has_state(child, pyatspi.STATE_SHOWING):
            read_out(child, indent + "    ")


# ---- the steps ----


def make_photos():
    """A folder where a&b.jpg is listed before a name that is not UTF-8, so that Alt+Right
    steps from one to the other. The listing's order is the file system's (creation order, its
    reverse or a hash of the name), so folders are made in both orders with a new number in
    the second name until one fits."""
    sample = os.path.join(SCRATCH, b"sample.jpg")
    run("convert", "-size", "64x48", "xc:rgb(200,40,40)", "-quality", "90", sample)
    for attempt in range(20):
        folder = os.path.join(SCRATCH, b"photos-%d" % attempt)
        os.mkdir(folder)
        second = NOT_UTF8 % attempt
        names = [AMPERSAND, second] if attempt % 2 else [second, AMPERSAND]
        for name in names:
            shutil.copyfile(sample, os.path.join(folder, name))
        listed = os.listdir(folder)
        if listed.index(AMPERSAND) < listed.index(second):
            broken = os.path.join(SCRATCH, b"broken")
            os.mkdir(broken)
            with open(os.path.join(broken, b"text.jpg"), "wb") as text:
                text.write(b"this is not a picture\n")
            return os.path.join(folder, AMPERSAND), os.path.join(folder, second), \
                os.path.join(broken, b"text.jpg")
    fail("no folder listed a&b.jpg before the other name in 20 tries")


def shown(path):
    """Bytes as the program shows them: what is not UTF-8 becomes U+FFFD."""
    return path.decode("utf-8", "replace")


def shown_name(path):
    return shown(os.path.basename(path))


def check_main_window(main, path):
    label_becomes(main, shown_name(path))
    report = part(main, pyatspi.ROLE_TEXT)
    if report is None or report.name != "Header report":
        fail("the text box is not named Header report")

    about = f"File name    : {shown(path)}\n"
    text = poll(f"jhead's report on {shown(path)!r} in the text box", 20,
                lambda: about in text_of(report) and text_of(report))
    if not re.search(r"^Resolution   : 64 x 48$", text, re.M):
        fail(f"the report has no resolution line: {text[:300]!r}")
    buttons = [b.name for b in children(main) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if buttons != ["Open a JPEG file", "Previous file", "Next file"]:
        fail(f"the buttons read {buttons}")
    preview = part(main, pyatspi.ROLE_IMAGE)
    if preview is None or preview.name != "Preview":
        fail("the preview is not an image named Preview")


def other_window(main_x):
    return next((w for w in X.matching(".") if w != main_x), None)


def check_tab_order(main, main_x):
    X.focus(main_x)

    def focused():
        named = [c.name for c in children(main) if has_state(c, pyatspi.STATE_FOCUSED)]
        return named[0] if named else None

    order = [poll("a focused control at start", 10, focused)]
    for _ in range(4):
        before = order[-1]
        X.press("Tab")
        order.append(poll("the focus to move on with Tab", 10,
                          lambda: focused() != before and focused()))
    expected = ["Header report", "Open a JPEG file", "Previous file", "Next file",
                "Header report"]
    if order != expected:
        fail(f"Tab moves the focus through {order}")
    print("Tab order: " + " -> ".join(order))


def picture_window_by_key(app, main_x, path):
    caption = "Picture --> " + shown(path)
    X.focus(main_x)
    X.press("F11")
    large = window(app, pyatspi.ROLE_FRAME, lambda name: name == caption,
                   f"a picture window captioned {caption!r} after F11")
    picture = part(large, pyatspi.ROLE_IMAGE)
    if picture is None or picture.name != shown_name(path):
        fail(f"the large picture is not an image named {shown_name(path)!r}")
    read_out(large)
    large_x = poll("the picture window on screen", 10, lambda: X.matching("^Picture --> "))[0]
    X.focus(large_x)
    X.press("Escape")
    gone(app, pyatspi.ROLE_FRAME, lambda name: name.startswith("Picture --> "),
         "the picture window to close on Escape")


def error_box_for(app, main, main_x, broken):
    open_by_keyboard(X, main_x, os.fsdecode(broken))
    alert = window(app, pyatspi.ROLE_ALERT, lambda name: True,
                   "an error box for a text file named .jpg")
    read_out(alert)
    texts = [c.name for c in children(alert) if c.getRole() == pyatspi.ROLE_LABEL]
    if not any(re.fullmatch(r"JPEG error #\d+\.", text) for text in texts):
        fail(f"the error box reads {texts}, not JPEG error #<n>.")
    box_x = poll("the error box on screen", 10, lambda: other_window(main_x))
    X.focus(box_x)
    X.press("Return")
    gone(app, pyatspi.ROLE_ALERT, lambda name: True, "the error box to close on Return")
    label_becomes(main, shown_name(broken))


def main():
    first, second, broken = make_photos()
    app = application(PID)
    main_window = window(app, pyatspi.ROLE_FRAME, lambda name: name == "Orvanta",
                         "the main window on the accessibility bus")
    main_x = poll("the main window on screen", 20, lambda: X.find("Orvanta"))
    check_tab_order(main_window, main_x)

    open_by_keyboard(X, main_x, os.fsdecode(first))
    check_main_window(main_window, first)
    read_out(main_window)
    picture_window_by_key(app, main_x, first)

    step_forward(X, main_x, lambda: check_main_window(main_window, second))
    print(f"label after Alt+Right: {shown_name(second)!r}")
    picture_window_by_key(app, main_x, second)

    error_box_for(app, main_window, main_x, broken)
    print("ok")


main()
