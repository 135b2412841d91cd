"""Tells a window drawn at full resolution from one drawn at scale 1 and enlarged twice.

Of the sharp edges inside an area of a screenshot, counts those that fall between the two
device pixels of a pair (2k, 2k+1). A window drawn at scale 1 and doubled has none there: both
pixels of a pair come from one of its pixels. Drawn at scale 2, a picture of one-pixel stripes
shrunk by dropping pixels has its edges on any device pixel, about half of them inside pairs.

    edges.py <screenshot.ppm> <left> <top> <width> <height>
prints "<edges inside pairs> <edges>" and fails where that is not full resolution.
"""

import sys


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM."""
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    position = 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":  # a comment, to the end of its line
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    return int(fields[1]), int(fields[2]), data[position + 1:]


def edges_inside_pairs(shot, left, top, width, height):
    """(edges inside device-pixel pairs, all edges) in the area, every eighth row; the pictures
    are grey, so the green channel is enough."""
    shot_width, shot_height, rgb = shot
    left = max(left, 0) & ~1
    right = min(shot_width, left + width)
    inside = edges = 0
    for y in range(max(top, 0), min(shot_height, top + height), 8):
        green = rgb[y * shot_width * 3 + 1:(y + 1) * shot_width * 3:3]
        for x in range(left, right - 1):
            if abs(green[x] - green[x + 1]) > 128:
                edges += 1
                inside += x % 2 == 0
    return inside, edges


def full_resolution(counts):
    inside, edges = counts
    return edges >= 100 and inside * 5 >= edges


if __name__ == "__main__":
    counts = edges_inside_pairs(read_ppm(sys.argv[1]), *map(int, sys.argv[2:6]))
    print(*counts)
    sys.exit(0 if full_resolution(counts) else 1)
