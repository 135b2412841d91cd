"""The driver for a headless sway: swaymsg gives the focus and says where each window is, wtype
types on a keyboard of its own while the one compositor.sh holds keeps the seat's.

For the shell test, of the program's main window (Orvanta) with this process id:
    sway.py shell <pid>          the kind of window sway has it as (xdg_shell, xwayland), if any
    sway.py area <pid>           its own area on its output, in the output's device pixels
    sway.py open <pid> <path>    opens the file by the keyboard
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realx"))
from scenes.keys import wtype_arguments  # noqa: E402
from scenes.open_file import open_by_keyboard  # noqa: E402
from waits import fail, poll, run, settled  # noqa: E402


def tree():
    return json.loads(run("swaymsg", "-t", "get_tree"))


def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)


def sway(*command):
    replies = json.loads(run("swaymsg", "--", " ".join(command)))
    if not all(reply.get("success") for reply in replies):
        fail(f"sway refused {' '.join(command)}: {replies}")


def outputs():
    return {o["name"]: o for o in json.loads(run("swaymsg", "-t", "get_outputs")) if o["active"]}


class Sway:
    def __init__(self, pid):
        self.pid = pid

    def windows(self):
        """The program's windows: title -> (node, output name)."""
        found = {}
        for output in nodes(tree()):
            if output.get("type") != "output":
                continue
            for node in nodes(output):
                if node.get("pid") == self.pid and node.get("type") in ("con", "floating_con"):
                    found[node.get("name")] = (node, output["name"])
        return found

    def find(self, caption):
        return (self.windows().get(caption) or [None])[0]

    def shown(self, window):
        return any(node["id"] == window["id"] for node, _ in self.windows().values())

    def focus(self, window):
        """As a click on it would; returns once sway says it has the keyboard."""
        sway(f"[con_id={window['id']}]", "focus")
        poll(f"sway to focus window {window.get('name')!r}", 10,
             lambda: any(n.get("id") == window["id"] and n.get("focused") for n in nodes(tree())))

    def press(self, *keys):
        for key in keys:
            run("wtype", *wtype_arguments(key))

    def type(self, text):
        run("wtype", "-d", "5", text)

    def typed(self, dialog, text):
        return True

    def measure(self, window, showing):
        """(node, output) of the window once its size and place have stopped changing."""
        caption = window.get("name")

        def place():
            found = self.windows().get(caption)
            return found and json.dumps((found[0]["geometry"], found[0]["rect"], found[1]))

        settled(f"picture window {showing} to settle", lambda: place() or None, 10, 0.2)
        return poll("the settled picture window", 10, lambda: self.windows().get(caption))


def main_window_command(command, pid, *arguments):
    driver = Sway(pid)
    found = driver.windows().get("Orvanta")
    if command == "shell":
        print(found[0].get("shell") if found else "")
    elif command == "area" and found:
        node, scale = found[0], outputs()[found[1]]["scale"]
        rect, own = node["rect"], node["window_rect"]
        print(*(int(scale * side) for side in (rect["x"] + own["x"], rect["y"] + own["y"],
                                              own["width"], own["height"])))
    elif command == "open":
        main = poll("the main window in sway", 20, lambda: driver.find("Orvanta"))
        open_by_keyboard(driver, main, *arguments)
    else:
        fail(f"no main window or no such command: {command}")


if __name__ == "__main__":
    main_window_command(sys.argv[1], int(sys.argv[2]), *sys.argv[3:])
