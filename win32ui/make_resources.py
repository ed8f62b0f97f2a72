#!/usr/bin/env python3
"""Turns the viewer's own pixel pictures (ui/icons/*.xpm) into the Win32
resources of vobix-viewer.exe: the toolbar strips as 32-bit .bmp files with
their transparency in the alpha channel (one per picture size), and the
application icon as an .ico file with its 16 x 16 and 32 x 32 images.

    make_resources.py ICON_DIR OUT_DIR

Writes OUT_DIR/toolbar_16.bmp, toolbar_24.bmp, toolbar_32.bmp and
vobix_viewer.ico. The pictures are copied pixel for pixel, never resampled.
"""
import re
import struct
import sys
from pathlib import Path


def read_xpm(path):
    """The picture of an XPM file: width, height and rows of (r, g, b, a)."""
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', Path(path).read_text())
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    table = {}
    for line in strings[1:1 + colours]:
        key, fields = line[:chars], line[chars:].split()
        value = fields[fields.index("c") + 1]
        if value.lower() == "none":
            table[key] = (0, 0, 0, 0)
        else:
            rgb = int(value.lstrip("#"), 16)
            table[key] = (rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 255)
    rows = []
    for line in strings[1 + colours:1 + colours + height]:
        rows.append([table[line[i:i + chars]] for i in range(0, width * chars, chars)])
    return width, height, rows


def dib_rows(width, height, rows):
    """Bottom-up BGRA rows of a 32-bit DIB."""
    out = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            out += bytes((b, g, r, a))
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, image_size, 2835, 2835, 0, 0)


def write_bmp(path, picture):
    width, height, rows = picture
    pixels = dib_rows(width, height, rows)
    header = info_header(width, height, len(pixels))
    offset = 14 + len(header)
    Path(path).write_bytes(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels)


def icon_image(picture):
    """An icon's image: its info header (twice the height, for the mask),
    BGRA rows and the AND mask (1 where transparent)."""
    width, height, rows = picture
    pixels = dib_rows(width, height, rows)
    mask_row = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return info_header(width, height * 2, len(pixels) + len(mask)) + pixels + bytes(mask)


def write_ico(path, pictures):
    images = [icon_image(p) for p in pictures]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for picture, image in zip(pictures, images):
        width, height, _ = picture
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    Path(path).write_bytes(bytes(out))


def main():
    icons, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    write_bmp(out / "toolbar_16.bmp", read_xpm(icons / "toolbar.xpm"))
    write_bmp(out / "toolbar_24.bmp", read_xpm(icons / "toolbar_24.xpm"))
    write_bmp(out / "toolbar_32.bmp", read_xpm(icons / "toolbar_32.xpm"))
    write_ico(out / "vobix_viewer.ico",
              [read_xpm(icons / "vobix_viewer_32.xpm"), read_xpm(icons / "vobix_viewer_16.xpm")])


if __name__ == "__main__":
    main()
