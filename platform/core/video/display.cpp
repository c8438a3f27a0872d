/*
 * Computes where a 4:3 picture goes in a window and how frame pixels map onto it. picture_box
 * yields the centred box, and to_picture takes such a box to turn a pointer position back into
 * 640x480 coordinates. ScaleAxis::build fills lookup tables for one axis, with sharp_multiple
 * choosing the enlargement it samples from. Apart from those tables, nothing is kept between
 * calls.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/pc_keyboard.h"

namespace platform::display {

namespace {
constexpr int kWidth = 640, kHeight = 480;
}

// The side that is too long is cut and the rest split evenly: 1920x1080 gives a 1440x1080 box at x
// = 240.
Box picture_box(int width, int height) {
  int w = width, h = height;
  if (width * kHeight > height * kWidth) {
    w = height * kWidth / kHeight;
  } else {
    h = width * kHeight / kWidth;
  }
  return {static_cast<double>((width - w) / 2), static_cast<double>((height - h) / 2),
          static_cast<double>(w), static_cast<double>(h)};
}

// Whole multiples count only from 2 up; otherwise the 4:3 box fills the room. The least width wins
// over the room, so the result can be larger than a very small screen.
Size first_window_size(int width, int height) {
  const int room_h = height - kFrameAllowance;
  const int multiple = std::min(width / kWidth, room_h / kHeight);
  if (multiple >= 2) return {multiple * kWidth, multiple * kHeight};
  // The largest 4:3 box: 4k x 3k pixels.
  const int k = std::max(std::min(width / 4, room_h / 3), kLeastWidth / 4);
  return {4 * k, 3 * k};
}

// Reduced by the greatest common divisor: a 640x400 frame gives 256000:307200, which is 5:6.
PixelShape pixel_shape(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // A pixel is (kWidth / width) wide for (kHeight / height) tall, in the
  // picture's square units: kWidth * height : kHeight * width.
  const long w = long{kWidth} * height, h = long{kHeight} * width, g = std::gcd(w, h);
  return {static_cast<int>(w / g), static_cast<int>(h / g)};
}

int sharp_multiple(int frame, double box) {
  if (frame <= 0) return 1;
  // A box a rounding error above a whole multiple is that multiple.
  return std::max(1, static_cast<int>(std::ceil(box / frame - 1e-6)));
}

// Output pixel j blends source pixels a[j] and b[j], with w[j] the share of b in 256ths; first and
// last bound the outputs each source pixel reaches. From 2 to 3 pixels, n is 2 and big is 4,
// giving a = 0 0 1, b = 0 1 1 and w = 0 128 0.
void ScaleAxis::build(int from, int to) {
  a.assign(static_cast<std::size_t>(to), 0);
  b = w = a;
  // An empty range, first > last, stays for a source pixel that no output uses, as can happen when
  // shrinking.
  first.assign(static_cast<std::size_t>(from), to);
  last.assign(static_cast<std::size_t>(from), -1);
  const int n = sharp_multiple(from, to), big = n * from;
  for (int j = 0; j < to; ++j) {
    int pa = j * from / to, pb = pa, weight = 0;
    if (big != to) {
      // The centre of picture pixel j on the blown-up frame, between two of its pixels.
      const double u = (j + 0.5) * big / to - 0.5;
      const int u0 = std::clamp(static_cast<int>(std::floor(u)), 0, big - 1);
      const int u1 = std::min(u0 + 1, big - 1);
      pa = u0 / n;
      pb = u1 / n;
      weight = pa == pb ? 0 : static_cast<int>(std::lround((u - u0) * 256));
      if (weight == 0) pb = pa;
      if (weight == 256) pa = pb, weight = 0;
    }
    const auto k = static_cast<std::size_t>(j);
    a[k] = pa;
    b[k] = pb;
    w[k] = weight;
    for (const int p : {pa, pb}) {
      first[static_cast<std::size_t>(p)] = std::min(first[static_cast<std::size_t>(p)], j);
      last[static_cast<std::size_t>(p)] = std::max(last[static_cast<std::size_t>(p)], j);
    }
  }
}

bool is_fullscreen_key(int usage, unsigned modifiers) {
  constexpr int kEnter = 0x28, kKeypadEnter = 0x58, kF11 = 0x44;
  const bool enter = usage == kEnter || usage == kKeypadEnter;
  return usage == kF11 || (enter && (modifiers & kAltKey) != 0);
}

Point to_picture(double ux, double uy, double scale_x, double scale_y, const Box& box) {
  if (box.w <= 0 || box.h <= 0) return {0, 0};
  // The half unit aims at the centre of the pointer's unit. Flooring keeps points just left of or
  // above the box at -1, where a plain cast would give 0; results are not clamped to the picture.
  const double dx = (ux + 0.5) * scale_x, dy = (uy + 0.5) * scale_y;
  return {static_cast<int>(std::floor((dx - box.x) * kWidth / box.w)),
          static_cast<int>(std::floor((dy - box.y) * kHeight / box.h))};
}

}  // namespace platform::display
