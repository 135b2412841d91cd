"""What a user does with Orvanta's windows, written once for every display server: each module is
one behaviour, and asks a driver (tests/realx/x11.py, tests/wayland/sway.py, desktop_session.py)
to type keys, wait for a window or its focus, and measure it. No scene knows which server it runs
on. A driver offers:

    focus(window)         gives the window the keyboard (or waits until the server has), and
                          returns once the server says it has it
    press(*keys)          keys as xdotool names them ("ctrl+o", "F11", "alt+Right"), in turn
    type(text)            text as a user types it
    find(caption)         a shown window of the program with this caption, or None
    shown(window)         whether that window is still shown
    measure(window, n)    what the server says of the n-th picture window once it has settled
    typed(dialog, text)   whether the dialog's name field holds text (True where it cannot tell)
"""
