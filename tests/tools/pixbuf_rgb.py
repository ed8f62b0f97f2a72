#!/usr/bin/python3
"""Decodes an image with gdk-pixbuf and writes "WIDTH HEIGHT\n" and then its
pixels as 8-bit RGB rows, top first, to standard output. Exit 77 when
gdk-pixbuf cannot be imported, 1 when the image does not load."""
import sys

try:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
except (ImportError, ValueError):
    sys.exit(77)

try:
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
except Exception as error:  # GLib.Error: the loader refused the file
    sys.stderr.write(f"{error}\n")
    sys.exit(1)

width, height = pixbuf.get_width(), pixbuf.get_height()
channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
data = pixbuf.get_pixels()
out = bytearray()
for y in range(height):
    row = data[y * stride : y * stride + width * channels]
    if channels == 3:
        out += row
    else:
        for x in range(width):
            out += row[x * channels : x * channels + 3]
sys.stdout.buffer.write(f"{width} {height}\n".encode() + bytes(out))
