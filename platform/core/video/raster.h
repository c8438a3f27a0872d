// Rasterising helpers shared by the graphics screen, the fonts and the turtle field.
#pragma once

#include <cstdlib>

namespace platform {

// Visits every point of the line from (x1, y1) to (x2, y2), both ends included,
// in order from the first end (Bresenham).
// Int is wide enough for twice the larger extent.
template <class Int, class Plot>
void for_each_line_point(Int x1, Int y1, Int x2, Int y2, Plot&& plot) {
  const Int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const Int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  Int err = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) return;
    const Int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace platform
