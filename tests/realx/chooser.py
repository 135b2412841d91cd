"""Reads or works GTK's file chooser (the portal's window) through the accessibility bus, once,
in a process of its own, and prints the answer:

    chooser.py names <chooser pid>               the names in its file list, one a line
    chooser.py location <chooser pid>            the text of its location box, when shown
    chooser.py activate <chooser pid> <prefix>   activates the file whose name starts so

portal.py runs it with a time limit and asks again when it does not answer: libatspi, reading a
program that sends events meanwhile (as GTK does while its chooser starts or lists a folder),
may call that program again from inside a call and wait for ever. A fresh process also never
reads a list that libatspi remembers from before.
"""

import sys

import pyatspi


def kids(accessible):
    return [c for c in (accessible.getChildAtIndex(i) for i in range(accessible.childCount)) if c]


def find(accessible, role, name=None, depth=0):
    """The objects of `role` (and `name`) below `accessible`, not looking inside tables."""
    found = []
    for child in kids(accessible):
        if child.getRole() == role and (name is None or child.name == name):
            found.append(child)
        if child.getRole() != pyatspi.ROLE_TABLE and depth < 30:
            found.extend(find(child, role, name, depth + 1))
    return found


def chooser(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    sys.exit(1)


def rows(app):
    """(name, first cell) of each row of the file list (the table named Files)."""
    found = []
    for table in find(app, pyatspi.ROLE_TABLE, "Files"):
        columns = table.queryTable().nColumns
        cells = [c for c in kids(table) if c.getRole() == pyatspi.ROLE_TABLE_CELL]
        for cell in cells[::columns]:
            texts = [c.name for c in kids(cell) if c.name] or [cell.name]
            found.append((texts[0], cell))
    return found


def location(app):
    for layer in find(app, pyatspi.ROLE_FILLER, "Location Layer"):
        for entry in find(layer, pyatspi.ROLE_TEXT):
            if entry.getState().contains(pyatspi.STATE_SHOWING):
                text = entry.queryText()
                return text.getText(0, text.characterCount)
    sys.exit(1)


def activate(app, prefix):
    for name, cell in rows(app):
        if name.startswith(prefix):
            # The row activated is the one with the cursor, which the focus puts there.
            if not cell.queryComponent().grabFocus():
                sys.exit(1)
            action = cell.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if "activate" in names and action.doAction(names.index("activate")):
                return name
    sys.exit(1)


def main():
    what, app = sys.argv[1], chooser(int(sys.argv[2]))
    if what == "names":
        print("\n".join(name for name, _ in rows(app)))
    elif what == "location":
        print(location(app))
    elif what == "activate":
        print(activate(app, sys.argv[3]))


main()
