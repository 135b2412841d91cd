"""Open a file by the keyboard: Ctrl+O in the main window, its path typed into the file dialog,
Return."""

import time

from waits import fail, poll


def dialog_after_ctrl_o(driver, main, caption="Open"):
    """The dialog Ctrl+O brings. A key typed before the server has given the main window the
    keyboard is lost: Ctrl+O once more after 20 s, three times at most."""
    for _ in range(3):
        driver.focus(main)
        driver.press("ctrl+o")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            dialog = driver.find(caption)
            if dialog:
                return dialog
            time.sleep(0.1)
    fail("Ctrl+O opened no file dialog")


def type_until_held(driver, dialog, path):
    """Types the path over what the dialog offers. A completion list that comes up meanwhile may
    take a key, so where the driver can read the field, it is typed again until it holds it."""
    for _ in range(3):
        driver.press("ctrl+a")
        driver.type(path)
        if poll_briefly(lambda: driver.typed(dialog, path), 10):
            return
    fail(f"the file dialog's name field did not come to hold {path!r}")


def poll_briefly(probe, seconds):
    deadline = time.monotonic() + seconds
    while not probe():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def return_until_closed(driver, dialog):
    """A completion list may take the first Return: once more after 3 s, then it must close."""
    driver.press("Return")
    if not poll_briefly(lambda: not driver.shown(dialog), 3):
        driver.press("Return")
        poll("the file dialog to take the typed path", 10, lambda: not driver.shown(dialog))


def open_by_keyboard(driver, main, path):
    dialog = dialog_after_ctrl_o(driver, main)
    driver.focus(dialog)
    type_until_held(driver, dialog, path)
    return_until_closed(driver, dialog)
