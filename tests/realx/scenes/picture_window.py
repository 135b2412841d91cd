"""The picture window by the keyboard: F11 in the main window, then Escape in the picture
window, three times, and what the server measured of each; all three must be alike."""

from waits import fail, poll


def show_and_measure(driver, main, caption, showing):
    driver.focus(main)
    driver.press("F11")
    window = poll(f"a picture window captioned {caption!r} after F11", 30,
                  lambda: driver.find(caption))
    return window, driver.measure(window, showing)


def close_by_escape(driver, window, what):
    driver.focus(window)
    driver.press("Escape")
    poll(f"Escape to close the picture window ({what})", 20, lambda: not driver.shown(window))


def f11_three_times(driver, main, caption, what, at_third=None, escape=None, alike=None):
    """Each F11's measure. at_third(window, measure) looks at the third before its Escape;
    escape(showing, window), where given, closes it instead of a plain Escape; alike(measure) is
    what must be the same at every F11 (the whole measure by default)."""
    seen = []
    for showing in (1, 2, 3):
        window, measure = show_and_measure(driver, main, caption, showing)
        seen.append(measure)
        if showing == 3 and at_third:
            at_third(window, measure)
        if escape:
            escape(showing, window)
        else:
            close_by_escape(driver, window, f"{what}, F11 {showing}")
    alike = alike or (lambda measure: measure)
    if any(alike(measure) != alike(seen[0]) for measure in seen):
        fail(f"{what}: the F11s differ: {seen}")
    return seen
