#!/usr/bin/env python3
"""Finds a note, drawn as vobix-export draws it, in a picture of a window.

  find_note.py PICTURE.png REFERENCE.png [REFERENCE.png...]

Each REFERENCE is the note's bitmap as `vobix-export --format png --scale S`
writes it, one file a scale. The picture shows the note when one of them
appears in it pixel for pixel: the viewer draws every handheld pixel as an
exact block of its colour, so nothing but the note's own pixels are
compared, whatever the fonts, the theme or the frame around them. Prints the
reference found and where, and exits with 0; exits with 1 when none is found.
Reads the pictures through ImageMagick's convert.
"""

import subprocess
import sys


def load_rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], capture_output=True, text=True,
                          check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    pixels = subprocess.run(["convert", path + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"],
                            capture_output=True, check=True).stdout
    if len(pixels) != width * height * 3:
        raise ValueError(f"{path}: {len(pixels)} bytes for {width} x {height} pixels")
    return width, height, pixels


def anchor_row(width, height, pixels):
    """The row with the most colours: the fewest false starts in a search."""
    best, best_count = 0, -1
    step = width * 3
    for y in range(height):
        row = pixels[y * step:(y + 1) * step]
        count = len({row[i:i + 3] for i in range(0, len(row), 3)})
        if count > best_count:
            best, best_count = y, count
    return best


def find(picture, reference):
    pw, ph, pp = picture
    rw, rh, rp = reference
    if rw > pw or rh > ph:
        return None
    pstep, rstep = pw * 3, rw * 3
    a = anchor_row(rw, rh, rp)
    anchor = rp[a * rstep:(a + 1) * rstep]
    for y in range(a, ph - (rh - a) + 1):
        row = pp[y * pstep:(y + 1) * pstep]
        start = row.find(anchor)
        while start >= 0:
            if start % 3 == 0:
                x, top = start // 3, y - a
                if all(pp[(top + r) * pstep + x * 3:(top + r) * pstep + x * 3 + rstep] == rp[r * rstep:(r + 1) * rstep]
                       for r in range(rh)):
                    return x, top
            start = row.find(anchor, start + 1)
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    picture = load_rgb(argv[1])
    for path in argv[2:]:
        where = find(picture, load_rgb(path))
        if where is not None:
            print(f"{argv[1]}: {path} at {where[0]},{where[1]}")
            return 0
    print(f"{argv[1]}: shows none of {', '.join(argv[2:])}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
