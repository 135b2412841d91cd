"""Tells an area of a screenshot that shows the stripes picture from one that does not.

The picture is of one-pixel black and white columns: shrunk by dropping pixels, each column of
the area is one shade from top to bottom, and black and white ones are both many. What a window
shows before it has painted (the pixels of a dialog that was over it: text, frames, a list) has
neither.

    stripes.py <screenshot.ppm> <left> <top> <width> <height>
prints "<dark columns> <light columns> <mixed columns>" and fails where that is not the stripes.
"""

import sys

from edges import read_ppm


def column_shades(shot, left, top, width, height):
    """(dark, light, mixed) columns of the area, by the green channel (the picture is grey)."""
    shot_width, shot_height, rgb = shot
    dark = light = mixed = 0
    rows = range(max(top, 0), min(shot_height, top + height))
    for x in range(max(left, 0), min(shot_width, left + width)):
        column = [rgb[(y * shot_width + x) * 3 + 1] for y in rows]
        if max(column) - min(column) > 64:
            mixed += 1
        elif max(column) < 64:
            dark += 1
        elif min(column) > 192:
            light += 1
        else:
            mixed += 1
    return dark, light, mixed


def shows_stripes(counts):
    dark, light, mixed = counts
    columns = dark + light + mixed
    return columns > 0 and mixed == 0 and dark * 5 >= columns and light * 5 >= columns


if __name__ == "__main__":
    counts = column_shades(read_ppm(sys.argv[1]), *map(int, sys.argv[2:6]))
    print(*counts)
    sys.exit(0 if shows_stripes(counts) else 1)
