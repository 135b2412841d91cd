"""Walks Orvanta with Orca as a blind user does: keys typed on the private display, and at each
step the words Orca says, read from its debug log (orca_session.py). The accessibility bus is
read only to know when the program has done what a key asked (the report and name on screen).

    screen-reader.py <orvanta program> <scratch folder>

Run by screen-reader.sh with Debian's /usr/bin/python3, on that script's display and buses.

Checks named in EXPECTED_TO_FAIL are what the program does not yet do for a screen-reader user
on the releases listed there: their outcome is reported, and a failure there does not fail the
walk. When one is mended, take its release out of the list; from then on it fails the walk like
any other check.
"""

import os
import re
import subprocess
import sys

import pyatspi

from desktop import application, children, holds_text, label_becomes
from orca_session import OrcaMissing, OrcaSession
from scenes.open_file import dialog_after_ctrl_o, return_until_closed, type_until_held
from waits import fail, poll, run
from x11 import X11

PROGRAM = sys.argv[1]
SCRATCH = sys.argv[2]
SPEECH_SECONDS = 30
# What is known not to come yet is waited for less long; out of the list, it gets the above.
EXPECTED_SPEECH_SECONDS = 10
PICTURE_SIZE = (640, 480)
# The role as Orca names it: "push button" in Orca 43, "button" in Orca 48.
BUTTON = r"(push )?button"
BUTTONS = ("Open a JPEG file", "Previous file", "Next file")
# What Orca says when Tab reaches a control: a button, the report or the label (its role in
# Orca 43, its description in Orca 48).
A_CONTROL = BUTTON + "|Header report|label|Name of the shown file"

# What the program does not yet do for a screen-reader user, and on which Debian releases
# (Qt 6.4 with Orca 43 on 12, Qt 6.8 with Orca 48 on 13).
# Qt 6.4 gives the screen reader 100 ms to answer each key, and Orca 43 answers later: a plain Qt
# window logs these lines too there (docs/accessibility.md).
EXPECTED_TO_FAIL = {
    "no keyEventError NoReply": {"12"},
}


def debian_release():
    with open("/etc/os-release") as release:
        for line in release:
            if line.startswith("VERSION_ID="):
                return line.split("=", 1)[1].strip().strip('"')
    return ""


RELEASE = debian_release()


def expected_to_fail(name):
    return RELEASE in EXPECTED_TO_FAIL.get(name, set())


outcomes = []


def check(name, problem):
    """Records a check's outcome: `problem` is None when it holds, else what was wrong."""
    expected = expected_to_fail(name)
    if problem is None:
        outcomes.append(f"{'passes now, take it out of EXPECTED_TO_FAIL' if expected else 'ok'}"
                        f": {name}")
    elif expected:
        outcomes.append(f"expected failure: {name}: {problem}")
    else:
        report()
        fail(f"{name}: {problem}")


def report():
    for line in outcomes:
        print(line)


# ---- the program and its files ----


def make_photos():
    """Two pictures in a folder, in the order the program lists them, and a text file named
    .jpg in another, for the error box."""
    folder = os.path.join(SCRATCH, "photos")
    os.mkdir(folder)
    for name, colour in (("harbour.jpg", "rgb(200,40,40)"), ("meadow.jpg", "rgb(40,160,60)")):
        run("convert", "-size", "%dx%d" % PICTURE_SIZE, f"xc:{colour}", "-quality", "90",
            os.path.join(folder, name))
    listed = [os.path.join(folder, name) for name in os.listdir(folder)]
    broken = os.path.join(SCRATCH, "broken")
    os.mkdir(broken)
    with open(os.path.join(broken, "text.jpg"), "wb") as text:
        text.write(b"this is not a picture\n")
    return listed, os.path.join(broken, "text.jpg")


# A picture's comment long enough to wrap in the report box, whose tail reads like a line of
# jhead's; words, not a run of one letter, which Orca may say as a count.
WRAPPED_COMMENT = ("a comment from the picture that runs long enough to wrap onto the next line"
                   " File name    : fake.jpg")


def make_wrapped_photo():
    folder = os.path.join(SCRATCH, "wrapped")
    os.mkdir(folder)
    path = os.path.join(folder, "comment.jpg")
    run("convert", "-size", "64x48", "xc:rgb(40,40,200)", "-set", "comment", WRAPPED_COMMENT,
        "-quality", "90", path)
    return path


def start_program():
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ACCESSIBILITY"):
        environment.pop(name, None)
    log = open(os.path.join(SCRATCH, "orvanta.log"), "wb")
    return subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=subprocess.STDOUT)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def frame_named(app, name):
    for child in children(app):
        if child.name == name and has_state(child, pyatspi.STATE_SHOWING):
            return child
    return None


class X11WithItsBus(X11):
    """The X11 driver, which also reads the file dialog's name field on the accessibility bus:
    under Orca, Qt 6.4 hands every key through the screen reader, and on a busy machine a key
    of a typed path can go astray."""

    def __init__(self, pid, app):
        super().__init__(pid, managed=True)
        self.app = app

    def typed(self, dialog, text):
        return any(has_state(window, pyatspi.STATE_SHOWING) and holds_text(window, text)
                   for window in children(self.app) if window.getRole() == pyatspi.ROLE_DIALOG)


# ---- the walk ----


class Walk:
    def __init__(self, orca, program, app):
        self.orca = orca
        self.pid = program.pid
        self.driver = X11WithItsBus(program.pid, app)
        self.app = app
        self.main = poll("the main window on the accessibility bus", 30,
                         lambda: frame_named(app, "Orvanta"))
        self.main_x = poll("the main window on screen", 30,
                           lambda: self.driver.matching("^Orvanta$"))[0]

    def press(self, *names):
        """Presses keys and returns the mark of what Orca says from then on."""
        mark = self.orca.mark()
        self.driver.press(*names)
        return mark

    def says(self, pattern, mark, what):
        self.orca.wait_for_speech(pattern, mark, SPEECH_SECONDS)
        print(f"{what}: {self.orca.spoken_since(mark)}")

    def heard(self, pattern, mark, check_name):
        """None when Orca says it within the limit, else what it said instead."""
        seconds = EXPECTED_SPEECH_SECONDS if expected_to_fail(check_name) else SPEECH_SECONDS
        if self.orca.try_wait_for_speech(pattern, mark, seconds) is not None:
            return None
        return f"Orca said {self.orca.spoken_since(mark)}, not /{pattern}/"

    def start(self, mark):
        self.says(r"\bOrvanta\b", mark, "at start")
        name = "the start says the focused control"
        check(name, self.heard(r"Header report", mark, name))

    def tab_through(self):
        """Tab until Orca names the report, then once round the four controls. Where Orca
        knew only the window, not the focus (Orca 48 after the start), it takes the first Tab's
        focus silently."""
        self.driver.focus(self.main_x)
        for _ in range(5):
            mark = self.press("Tab")
            said = self.orca.try_wait_for_speech(A_CONTROL, mark,
                                                 EXPECTED_SPEECH_SECONDS)
            if said and "Header report" in said:
                break
        else:
            fail(f"Tab did not bring Orca to the report: {self.orca.spoken_since(mark)}")
        self.buttons_after_report()
        mark = self.press("Tab")
        self.says(r"Header report", mark, "Tab after the buttons, no file shown")

    def buttons_after_report(self):
        for name in BUTTONS:
            mark = self.press("Tab")
            self.says(re.escape(name) + " " + BUTTON, mark, f"Tab to {name}")

    def open_by_keyboard(self, path):
        """Ctrl+O, the path typed into Qt's dialog, Return; returns the mark from Return."""
        mark = self.orca.mark()
        dialog = dialog_after_ctrl_o(self.driver, self.main_x)
        self.says(r"(?i)dialog", mark, "Ctrl+O")
        self.driver.focus(dialog)
        type_until_held(self.driver, dialog, path)
        mark = self.orca.mark()
        return_until_closed(self.driver, dialog)
        return mark

    def open_file(self, path):
        mark = self.open_by_keyboard(path)
        label_becomes(self.main, os.path.basename(path))
        name = "speaks after Open"
        check(name, self.heard(r"Orvanta|Header report|" + re.escape(os.path.basename(path)),
                               mark, name))

    def step(self, key, path):
        self.driver.focus(self.main_x)
        mark = self.press(key)
        label_becomes(self.main, os.path.basename(path))
        name = "a step says the file's name"
        check(name, self.heard(re.escape(os.path.basename(path)), mark, name))

    def step_at_end(self, key):
        """A step past the last file: nothing changes on screen, so what Orca says is the
        only sign that the key was taken."""
        self.driver.focus(self.main_x)
        mark = self.press(key)
        name = "a step at an end of the list says so"
        check(name, self.heard(r"(?i)\bno (further|more|next|previous)\b", mark, name))

    def label_in_tab_order(self, path):
        """The four controls keep their order, and the next Tab reaches the label, which says
        the file's name."""
        self.driver.focus(self.main_x)
        for _ in range(5):
            mark = self.press("Tab")
            said = self.orca.wait_for_speech(A_CONTROL, mark,
                                             SPEECH_SECONDS)
            if "Header report" in said:
                break
        else:
            fail(f"Tab did not bring Orca to the report: {self.orca.spoken_since(mark)}")
        self.buttons_after_report()
        mark = self.press("Tab")
        name = "the label follows the buttons in the Tab order"
        check(name, self.heard(r"^" + re.escape(os.path.basename(path)), mark, name))

    def picture_window(self, path):
        self.driver.focus(self.main_x)
        mark = self.press("F11")
        self.says(re.escape("Picture --> " + path), mark, "F11")
        name = "the picture window's picture is named and focused"
        # Orca says the focused picture by its description, or, when it is busy (Orca 48 on
        # two loaded cores), by its name and role alone.
        picture = r"Picture, %d by %d pixels" % PICTURE_SIZE
        named = re.escape(os.path.basename(path)) + r" (image|graphic)"
        check(name, self.heard(picture + "|" + named, mark, name))
        large_x = poll("the picture window on screen", 30,
                       lambda: self.driver.matching("^Picture --> "))[0]
        self.driver.focus(large_x)
        mark = self.press("Escape")
        self.says(r"Orvanta|Header report|" + BUTTON, mark, "Escape")

    def error_box(self, broken):
        mark = self.open_by_keyboard(broken)
        said = self.orca.wait_for_speech(r"JPEG error #\d+\.", mark, SPEECH_SECONDS)
        print(f"the error box: {self.orca.spoken_since(mark)}")
        box = poll("the error box on the bus", 30, lambda: [
            c for c in children(self.app) if c.getRole() == pyatspi.ROLE_ALERT])[0]
        check("the error box is an alert that Orca reads",
              None if re.search(r"(?i)alert", " ".join(self.orca.spoken_since(mark)))
              else f"Orca said {self.orca.spoken_since(mark)}, no alert in it ({said!r})")
        box_x = poll("the error box on screen", 30,
                     lambda: [w for w in self.driver.matching(".") if w != self.main_x])[0]
        self.driver.focus(box_x)
        self.driver.press("Return")
        poll("the error box to close on Return", 30, lambda: not [
            c for c in children(self.app) if c.getRole() == pyatspi.ROLE_ALERT
            and has_state(c, pyatspi.STATE_SHOWING)])


    def report_line_by_line(self, path):
        """Down through a report whose comment wraps: Orca says the comment's whole line, its
        label first, and never its tail as a line of its own."""
        self.open_file(path)
        self.driver.focus(self.main_x)
        for _ in range(6):
            mark = self.press("Tab")
            said = self.orca.try_wait_for_speech(A_CONTROL, mark, SPEECH_SECONDS)
            if said and "Header report" in said:
                break
        else:
            fail(f"Tab did not bring Orca to the report: {self.orca.spoken_since(mark)}")
        mark = self.press("ctrl+Home")
        self.orca.try_wait_for_speech(r"File name", mark, SPEECH_SECONDS)
        whole = r"^Comment\W+a comment from the picture.*fake\.jpg$"
        heard = []

        def lines():
            # What Orca says of a selection going (Orca 48 on the first Down) holds several
            # lines; only what it says alone is a line.
            return [said.strip() for said in heard if not re.search("[\n\u2029]", said)]

        for _ in range(12):
            mark = self.press("Down")
            # A key that went astray says nothing; the next one goes on.
            self.orca.try_wait_for_speech(r".", mark, EXPECTED_SPEECH_SECONDS)
            heard += self.orca.spoken_since(mark)
            if any(re.search(whole, said) for said in lines()):
                break
        print(f"Down through the report: {heard}")
        tail_alone = [said for said in lines() if re.match(r"\W*File name\W+fake\.jpg", said)]
        name = "a wrapped line is said whole, its label first"
        check(name, None if any(re.search(whole, said) for said in lines()) and not tail_alone
              else f"Orca said {heard}")


def no_key_event_errors():
    with open(os.path.join(SCRATCH, "orvanta.log"), "rb") as log:
        count = log.read().count(b"keyEventError")
    return None if count == 0 else f"{count} keyEventError lines on the program's error output"


def walk(orca, program):
    mark = orca.mark()
    app = application(program.pid)
    steps = Walk(orca, program, app)
    steps.start(mark)
    steps.tab_through()
    (first, second), broken = make_photos()
    steps.open_file(first)
    steps.step("alt+Right", second)
    steps.step_at_end("alt+Right")
    steps.step("alt+Left", first)
    steps.label_in_tab_order(first)
    steps.picture_window(first)
    steps.error_box(broken)
    steps.report_line_by_line(make_wrapped_photo())
    check("no keyEventError NoReply", no_key_event_errors())


def main():
    try:
        orca = OrcaSession(SCRATCH)
        with orca:
            program = start_program()
            try:
                walk(orca, program)
            finally:
                program.terminate()
                program.wait(20)
    except OrcaMissing as missing:
        print(f"SKIP: {missing}")
        sys.exit(77)
    report()
    print("ok")


main()
