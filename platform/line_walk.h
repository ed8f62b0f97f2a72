#pragma once

#include <cstdlib>

// The points of a straight line between two pixels, as Bresenham's method
// steps them: the renderer's pen (the end point left out) and the pictures of
// the note-database writer (both ends drawn) walk lines the same way.

namespace vobix {

// Hands each point from (x0, y0) towards (x1, y1) in order to plot(x, y);
// the end point too when includeEnd.
template <typename Plot>
void WalkLine(int x0, int y0, int x1, int y1, bool includeEnd, Plot plot) {
  const long long dx = std::llabs(static_cast<long long>(x1) - x0);
  const long long dy = -std::llabs(static_cast<long long>(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  long long err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    plot(x0, y0);
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  if (includeEnd) plot(x1, y1);
}

}  // namespace vobix
