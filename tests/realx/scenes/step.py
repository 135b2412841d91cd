"""A step by the keyboard: Alt+Right in the main window shows the next file."""


def step_forward(driver, main, shows_next):
    """shows_next() waits until the next file is shown, as the driver's test sees it."""
    driver.focus(main)
    driver.press("alt+Right")
    shows_next()
