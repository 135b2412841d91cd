"""What a program asked of its Wayland compositor and was told, read from its own protocol log
(WAYLAND_DEBUG=client): how the mutter and KWin drivers measure windows. That log holds the
program's second connection too (the one that reads the monitors' modes), whose object numbers
are its own: its few outputs are numbered below any Qt binds, so an output's number names one
output here.
"""

import re


# An object in the protocol log: libwayland before 1.23 writes interface@id, from 1.23 on
# interface#id.
OBJECT = r"[@#](\d+)"


def objects_in(arguments, interface=""):
    """The ids of the objects the arguments name, of that interface where one is given."""
    return re.findall((re.escape(interface) if interface else "") + OBJECT, arguments)


class Objects:
    """What ties the log's object ids together: each output's layout position, and the
    wl_surface under each xdg_surface and the xdg_surface under each xdg_toplevel."""

    def __init__(self):
        self.outputs, self.surface_of, self.toplevel_of = {}, {}, {}

    def take(self, kind, number, message, arguments):
        """Notes what the message ties together; true when it was such a message."""
        if kind == "wl_output" and message == "geometry":
            self.outputs[number] = tuple(int(a) for a in arguments.split(",")[:2])
        elif kind == "xdg_wm_base" and message == "get_xdg_surface":
            new, wl_surface = objects_in(arguments)[:2]
            self.surface_of[new] = wl_surface
        elif kind == "xdg_surface" and message == "get_toplevel":
            self.toplevel_of[objects_in(arguments)[0]] = number
        else:
            return False
        return True

    def output_entered(self, arguments):
        return self.outputs.get(objects_in(arguments)[0], ())


# Qt's "no largest size". Qt 6.4 sends it as 0; Qt 6.8 adds its own frame to it and sends that.
NO_LIMIT = 16777215


class ProtocolLog:
    """What the program's picture windows asked of mutter and were told, read from
    WAYLAND_DEBUG=client."""

    # From libwayland 1.23 on, each line also names its event queue, "{Default Queue}".
    LINE = re.compile(r"^\[[ 0-9.]+\] +(?:\{[^}]*\} +)?(-> )?(\w+)" + OBJECT +
                      r"\.(\w+)\((.*)\)$")

    def __init__(self, path):
        self.path = path

    def messages(self):
        """Each request (request true) and event of the log: its interface, object id, message
        and arguments, in order."""
        with open(self.path, errors="replace") as log:
            for line in log:
                match = self.LINE.match(line.strip())
                if match:
                    request, kind, number, message, arguments = match.groups()
                    yield bool(request), kind, number, message, arguments

    def main_window_outputs(self):
        """The layout positions of the outputs the main window's surface is on now."""
        objects = Objects()
        surface, on = None, set()
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments == '"Orvanta"' and surface is None:
                surface = objects.surface_of.get(objects.toplevel_of.get(number))
            elif kind == "wl_surface" and number == surface and not request and \
                    message in ("enter", "leave"):
                (on.add if message == "enter" else on.discard)(objects.output_entered(arguments))
        return on

    def output_scales(self):
        """The whole-number scales the outputs announced."""
        return {int(arguments) for _, kind, _, message, arguments in self.messages()
                if kind == "wl_output" and message == "scale"}

    def main_window_geometry(self):
        """The main window's last window geometry (x, y, width, height): what the compositor
        and the user take as the window, whatever shadow the toolkit draws around it."""
        objects = Objects()
        xdg_surface, geometry = None, None
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments == '"Orvanta"' and xdg_surface is None:
                xdg_surface = objects.toplevel_of.get(number)
            elif kind == "xdg_surface" and message == "set_window_geometry" and request and \
                    number == xdg_surface:
                geometry = tuple(int(a) for a in arguments.split(","))
        return geometry

    def keyboard_on_picture_window(self):
        """Whether the keyboard was last given to the newest picture window's surface: mutter
        focused it, whatever Qt made of that."""
        objects = Objects()
        newest, keyboard_on = None, None
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments.startswith('"Picture --> '):
                newest = objects.surface_of.get(objects.toplevel_of.get(number))
            elif kind == "wl_keyboard" and not request and message in ("enter", "leave"):
                surface = objects_in(arguments, "wl_surface")
                keyboard_on = surface[0] if message == "enter" and surface else None
        return newest is not None and keyboard_on == newest

    def pointer_pictures(self):
        """How many pictures the program attached to its pointer's surfaces, how many frame
        callbacks it asked of them, and how many pointers it named by their shape alone (the
        cursor-shape protocol, where the compositor draws the theme's). Qt 6.4 asks for a frame
        callback at each picture of an animated cursor and frees it while running it
        (QTBUG-117067): the program must show still ones there."""
        cursors, attached, frames, shapes = set(), 0, 0, 0
        for request, kind, number, message, arguments in self.messages():
            if not request:
                continue
            if kind == "wl_pointer" and message == "set_cursor":
                cursors.update(objects_in(arguments, "wl_surface"))
            elif kind == "wp_cursor_shape_device_v1" and message == "set_shape":
                shapes += 1
            elif kind == "wl_surface" and number in cursors:
                if message == "attach":
                    attached += 1
                elif message == "frame":
                    frames += 1
                elif message == "destroy":
                    cursors.discard(number)
        return attached, frames, shapes

    def binds(self, interface):
        """Whether the program bound the compositor's global of that interface."""
        return any(kind == "wl_registry" and message == "bind" and request and
                   f'"{interface}"' in arguments
                   for request, kind, _, message, arguments in self.messages())

    def showings(self):
        """Each picture window shown so far: its last window geometry (x, y, width, height),
        the last size mutter configured it to, whether it was ever configured at a size of
        mutter's own choosing, the wl_outputs its surface entered, by layout position, and
        whether its size is free (no maximum at its last commit)."""
        objects = Objects()
        shown = []
        current = {}      # xdg_toplevel id -> record, while it lives
        by_surface = {}   # wl_surface id -> record, while it lives
        parents = {}      # xdg_toplevel id -> whether it was given a parent
        for request, kind, number, message, arguments in self.messages():
            if objects.take(kind, number, message, arguments):
                continue
            if kind == "xdg_toplevel" and message == "set_title" and request and \
                    arguments.startswith('"Picture --> '):
                if number not in current:
                    record = {"geometry": None, "configured": [], "imposed": False,
                              "outputs": [], "parent": parents.get(number, False),
                              "surface": objects.toplevel_of.get(number)}
                    current[number] = record
                    shown.append(record)
                    by_surface[objects.surface_of.get(record["surface"])] = record
            elif kind == "xdg_toplevel" and message == "set_parent" and request:
                parents[number] = "nil" not in arguments
            elif kind == "xdg_toplevel" and message == "set_max_size" and request and \
                    number in current:
                limits = [int(a) for a in arguments.split(",")]
                current[number]["free_pending"] = all(l == 0 or l >= NO_LIMIT for l in limits)
            elif kind == "wl_surface" and message == "commit" and request and \
                    number in by_surface:
                record = by_surface[number]
                record["free"] = record.get("free_pending", record.get("free", False))
            elif kind == "xdg_toplevel" and message == "destroy" and request:
                record = current.pop(number, None)
                if record:
                    by_surface.pop(objects.surface_of.get(record["surface"]), None)
            elif kind == "xdg_toplevel" and message == "configure" and not request and \
                    number in current:
                width, height = [int(a) for a in arguments.split(",")[:2]]
                if width and height:
                    current[number]["configured"].append((width, height))
            elif kind == "xdg_surface" and message == "set_window_geometry" and request:
                for record in current.values():
                    if record["surface"] == number:
                        record["geometry"] = tuple(int(a) for a in arguments.split(","))
            elif kind == "wl_surface" and message == "enter" and not request and \
                    number in by_surface:
                by_surface[number]["outputs"].append(objects.output_entered(arguments))
        return shown
