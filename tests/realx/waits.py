"""Failing and bounded waits, for the drivers and scenes of the display tests."""

import os
import subprocess
import sys
import time

from gi.repository import GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def end_program(process):
    """Ends a program the test started, if it was: asked first, killed after 20 s."""
    if process is None:
        return
    process.terminate()
    try:
        process.wait(20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def poll(what, seconds, probe):
    """Returns probe()'s first true result, asking every 0.1 s; fails after `seconds`, saying
    what did not come (`what` may be a function, asked only then)."""
    deadline = time.monotonic() + seconds
    problem = ""
    while True:
        try:
            result = probe()
            if result:
                return result
        except GLib.Error as error:  # an object may go while it is read
            problem = f" ({error.message})"
        if time.monotonic() > deadline:
            fail(f"{what() if callable(what) else what} within {seconds} s{problem}")
        time.sleep(0.1)


def run(*command, seconds=15):
    """The command's standard output; fails when it does not end well within `seconds`."""
    try:
        return subprocess.run(command, check=True, capture_output=True, timeout=seconds).stdout
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        shown = " ".join(os.fsdecode(word) for word in command[:3])
        fail(f"{shown} did not work: {error} {getattr(error, 'stderr', b'')!r}")


def settled(what, read, seconds=30, gap=0.3):
    """read()'s value once three readings `gap` s apart agree, so that a window still being
    mapped, framed or sized is not measured; None is no reading."""
    last = [None, 0]

    def steady():
        now = read()
        last[1] = last[1] + 1 if now is not None and now == last[0] else 0
        last[0] = now
        return now if last[1] >= 2 else time.sleep(gap)

    return poll(what, seconds, steady)
