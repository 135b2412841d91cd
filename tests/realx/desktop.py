"""Reading the program through the accessibility bus as a screen reader does, for the display
tests on every server.
"""

import pyatspi
from gi.repository import Atspi, GLib

from waits import fail, poll

WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG)


def children(accessible):
    """Its parts, asked of the program itself rather than of what libatspi remembers."""
    accessible.clear_cache()
    return [c for c in (accessible.getChildAtIndex(i) for i in range(accessible.childCount)) if c]


def part(parent, role):
    matches = [c for c in children(parent) if c.getRole() == role]
    return matches[0] if matches else None


def program_runs(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(") ", 1)[1][0] != "Z"
    except FileNotFoundError:
        return False


def application(pid):
    """The program with process id `pid` on the bus, with libatspi's cache off for it."""
    def find():
        if not program_runs(pid):
            fail("the program ended before it reached the accessibility bus")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = poll("the program on the accessibility bus", 30, find)
    Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
    return app


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def label_becomes(frame, name):
    """Waits until the main window's label reads `name`."""
    seen = [None]

    def reads():
        label = part(frame, pyatspi.ROLE_LABEL)
        seen[0] = label and label.name
        return seen[0] == name

    poll(lambda: f"the label to read {name!r} (it reads {seen[0]!r})", 30, reads)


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
    """Whether an editable text field at or below node holds exactly text. A part that goes
    while it is looked at (a dialog's list refilling) holds nothing: the caller asks again."""
    try:
        if node.getRole() == pyatspi.ROLE_TEXT and \
                node.getState().contains(pyatspi.STATE_EDITABLE) and text_of(node) == text:
            return True
        return depth < 8 and any(holds_text(child, text, depth + 1) for child in children(node))
    except GLib.GError:
        return False
