#!/usr/bin/env python3
"""Draws the toolbar pictures for 1.5 and 2 device pixels per pixel.

The 16 x 15 strip (toolbar.xpm) is drawn by hand. The larger strips are drawn
here, pixel by pixel at their own size (not enlarged from the small ones), so
that every size is sharp: outlines stay one pixel wide and shapes land on
whole pixels. Run it after changing a picture:

    ui/icons/draw_toolbar.py 24 > ui/icons/toolbar_24.xpm
    ui/icons/draw_toolbar.py 32 > ui/icons/toolbar_32.xpm
"""
import sys

COLOURS = {
    " ": "None", "k": "#000000", "g": "#808080", "s": "#C0C0C0", "w": "#FFFFFF",
    "b": "#1E5AD2", "d": "#0A2A80", "r": "#C00000", "y": "#FFFF80",
}


class Canvas:
    def __init__(self, n):
        self.n = n
        self.px = [[" "] * n for _ in range(n)]

    def rect(self, x0, y0, x1, y1, c):
        """Fills x0..x1, y0..y1 (inclusive)."""
        for y in range(max(0, y0), min(self.n, y1 + 1)):
            for x in range(max(0, x0), min(self.n, x1 + 1)):
                self.px[y][x] = c

    def box(self, x0, y0, x1, y1, fill, edge="k"):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def polygon(self, points, fill, edge=None):
        """Fills the pixels whose centres lie inside; with an edge colour, the
        filled pixels that touch an unfilled one (4-neighbours) are the edge."""
        inside = set()
        for y in range(self.n):
            for x in range(self.n):
                if _inside(points, x + 0.5, y + 0.5):
                    inside.add((x, y))
        for (x, y) in inside:
            self.px[y][x] = fill
            if edge and any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                self.px[y][x] = edge


def _inside(points, x, y):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def save(c, n):
    u = n / 16
    a, b = round(1 * u), n - 1 - round(1 * u)
    c.box(a, a, b, b, "b")
    # The label at the top and the shutter at the bottom.
    c.box(a + round(2 * u), a, b - round(2 * u), a + round(5 * u), "w")
    c.rect(b - round(5 * u), a + round(1 * u), b - round(3.5 * u), a + round(4 * u), "b")
    c.box(a + round(3 * u), b - round(5 * u), b - round(3 * u), b, "s")
    c.rect(a + round(4.5 * u), b - round(4 * u), a + round(6.5 * u), b - round(1 * u), "g")


def print_(c, n):
    u = n / 16
    # Paper in, the printer's body, the paper out.
    c.box(round(4 * u), round(1 * u), n - 1 - round(4 * u), round(7 * u), "w")
    c.box(round(1 * u), round(6 * u), n - 1 - round(1 * u), round(11 * u), "s")
    c.rect(n - 1 - round(3.5 * u), round(7.5 * u), n - 1 - round(2.5 * u), round(8.5 * u), "r")
    c.rect(round(1 * u) + 1, round(11 * u) - 1, n - 2 - round(1 * u), round(11 * u) - 1, "g")
    c.box(round(4 * u), round(10 * u), n - 1 - round(4 * u), round(14.5 * u), "w")
    for y in range(round(11.5 * u), round(14 * u), 2 if n >= 24 else 3):
        c.rect(round(5.5 * u), y, n - 1 - round(5.5 * u), y, "g")


def copy(c, n):
    u = n / 16
    c.box(round(1 * u), round(1 * u), round(10 * u), round(11 * u), "w")
    c.box(round(5 * u), round(4.5 * u), n - 1 - round(1 * u), n - 1 - round(1 * u), "w")
    for y in range(round(7 * u), n - 1 - round(2 * u), 2):
        c.rect(round(6.5 * u), y, n - 1 - round(2.5 * u), y, "g")
    for y in range(round(3 * u), round(4.5 * u), 2):
        c.rect(round(2.5 * u), y, round(8.5 * u), y, "g")


def arrow(c, n, direction, bar):
    """A triangle pointing left (-1) or right (+1), with a stop bar."""
    u = n / 16
    mid = n / 2
    half = 6 * u
    depth = 6.5 * u
    if bar:
        span = depth + 2.5 * u
        left = (n - span) / 2
        if direction < 0:
            c.rect(round(left), round(mid - half), round(left) + round(1.5 * u) - 1, round(mid + half) - 1, "d")
            tip, base = left + 2.5 * u, left + 2.5 * u + depth
        else:
            right = left + span
            c.rect(round(right) - round(1.5 * u), round(mid - half), round(right) - 1, round(mid + half) - 1, "d")
            tip, base = right - 2.5 * u, right - 2.5 * u - depth
        c.polygon([(tip, mid), (base, mid - half), (base, mid + half)], "b", "d")
    else:
        # An arrow: its head and a shaft.
        head = 5.5 * u
        total = head + 5 * u
        left = (n - total) / 2
        shaft = 2.5 * u
        if direction < 0:
            tip, base, end = left, left + head, left + total
        else:
            tip, base, end = left + total, left + total - head, left
        c.polygon([(tip, mid), (base, mid - half), (base, mid - shaft), (end, mid - shaft),
                   (end, mid + shaft), (base, mid + shaft), (base, mid + half)], "b", "d")


def overview(c, n):
    """Four little notes in a grid, each with a hill drawn on it; the first,
    marked, yellow and framed in the dark blue of the arrows."""
    u = n / 16
    size = round(7 * u)
    gap = max(1, round(1 * u))
    left = (n - (2 * size + gap)) // 2
    inner = size - 2
    for row in range(2):
        for col in range(2):
            x0 = left + col * (size + gap)
            y0 = left + row * (size + gap)
            marked = row == col == 0
            c.box(x0, y0, x0 + size - 1, y0 + size - 1, "y" if marked else "w", "d" if marked else "k")
            for i in range(inner):
                t = i / (inner - 1)
                y = y0 + 1 + round((inner - 1) * (0.8 - 0.55 * (1 - abs(2 * t - 1))))
                c.rect(x0 + 1 + i, y, x0 + 1 + i, y0 + size - 2, "b")


def main():
    n = int(sys.argv[1])
    pictures = [save, print_, copy, lambda c, n: arrow(c, n, -1, True), lambda c, n: arrow(c, n, -1, False),
                lambda c, n: arrow(c, n, +1, False), lambda c, n: arrow(c, n, +1, True), overview]
    canvases = []
    for draw in pictures:
        c = Canvas(n)
        draw(c, n)
        canvases.append(c)
    used = sorted({p for c in canvases for row in c.px for p in row}, key=list(COLOURS).index)
    print("/* XPM */")
    print(f"/* Drawn by ui/icons/draw_toolbar.py {n}: Save As, Print, Copy, First, Prev, Next, Last, Overview. */")
    print(f"static const char* const kToolbarStrip{n}[] = {{")
    print(f'"{n * len(pictures)} {n} {len(used)} 1",')
    for p in used:
        print(f'"{p} c {COLOURS[p]}",')
    rows = ["".join("".join(c.px[y]) for c in canvases) for y in range(n)]
    print(",\n".join(f'"{r}"' for r in rows))
    print("};")


main()
