"""Keys as xdotool names them ("ctrl+o", "alt+Right", "F11"), turned into what each server's
virtual keyboard takes: keysyms (mutter), Linux key codes (KWin), wtype's arguments (sway)."""

MODIFIERS = {"ctrl": 0xffe3, "shift": 0xffe1, "alt": 0xffe9, "super": 0xffeb}
NAMED = {"Return": 0xff0d, "Escape": 0xff1b, "F11": 0xffc8, "Right": 0xff53, "Up": 0xff52,
         "Prior": 0xff55, "Tab": 0xff09}


def split(combination):
    """("ctrl", "o") -> modifiers, key."""
    *held, key = combination.split("+")
    return held, key


def keysym(name):
    return MODIFIERS.get(name) or NAMED.get(name) or ord(name)


def wtype_arguments(combination):
    held, key = split(combination)
    names = {"ctrl": "ctrl", "shift": "shift", "alt": "alt", "super": "logo"}
    arguments = []
    for modifier in held:
        arguments += ["-M", names[modifier]]
    arguments += ["-k", key]
    for modifier in reversed(held):
        arguments += ["-m", names[modifier]]
    return arguments


class Keysyms:
    """A virtual keyboard that presses and releases one keysym at a time (key())."""

    def press(self, *combinations):
        for combination in combinations:
            held, key = split(combination)
            for modifier in held:
                self.key(keysym(modifier), True)
            self.key(keysym(key), True)
            self.key(keysym(key), False)
            for modifier in reversed(held):
                self.key(keysym(modifier), False)

    def type(self, text):
        for character in text:
            self.press(character)
