/*
 * Keeps a turtle's position and heading and draws its lines into two bitmaps: field_ holds the
 * drawing alone, shown_ the same drawing with the turtle on top. Positions are fixed-point, kUnit
 * to a pixel, with y growing upwards, and become columns and rows only for drawing. A move erases
 * the turtle by copying field_ back into shown_, draws the line into both, then draws the turtle
 * at its new place; erasing has to come before drawing, since both share the list and mask of the
 * turtle's pixels. The long results count pixels written, which the field's services charge as
 * time.
 */
#include "core/field/turtle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "core/video/colours.h"
#include "core/video/raster.h"

namespace platform {

namespace {

// Colours 1..3: green, red, brown; bright: light green, light red, yellow.
constexpr std::array<int, 3> kPalette0 = {2, 4, 6};
constexpr std::array<int, 3> kBright = {10, 12, 14};

// Rounds down, where C++ division rounds towards zero: -7 / 2 gives -3 with a remainder, so the
// result is -4. Without this the pixels on both sides of the origin would merge into one.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

// For a positive m the result is 0..m-1, also for a negative a: modulo(-90, 360) is 270.
std::int64_t modulo(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

int degrees_mod_360(int d) { return static_cast<int>(modulo(d, 360)); }

// The arrowhead in its own frame, f along the heading and r to either side of
// it, in pixels from the turtle's pixel: tip 5.5 ahead, base corners 5.5 behind
// and 4.5 to each side, a notch in the base reaching 3 behind.
bool inside_arrow(double f, double r) {
  // r must not be negative. The side narrows from 4.5 at f = -5.5 to 0 at the tip; the notch's
  // edge runs from f = -3 at r = 0 to -5.5 at the corners.
  return f <= 5.5 && f >= -5.5 && r <= 4.5 * (5.5 - f) / 11 && f >= -3 - 2.5 * r / 4.5;
}

// Cuts a segment down to the rectangle lo..hi (Liang-Barsky); false when it
// misses the rectangle.
bool clip(double& x1, double& y1, double& x2, double& y2, double lo_x, double hi_x, double lo_y,
          double hi_y) {
  // t0..t1 is the part of the segment still inside, as fractions of its length. An edge being
  // entered (p < 0) raises t0, one being left lowers t1. From x = -10 to 10 with lo_x = 0, p is
  // -20 and q is -10, so t0 becomes 0.5.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  if (!edge(-dx, x1 - lo_x) || !edge(dx, hi_x - x1) || !edge(-dy, y1 - lo_y) ||
      !edge(dy, hi_y - y1))
    return false;
  // Both new ends are measured from the old start, which the next lines overwrite.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace

// Turns each pixel offset back into the arrow's frame and tests it there. Heading 0 points up and
// 90 to the right: at 90, s is 1 and k is 0, so the distance ahead is simply dx.
TurtleShape turtle_shape(int heading) {
  const double s = TurtleField::sine(heading) / static_cast<double>(TurtleField::kUnit);
  const double k = TurtleField::sine(heading + 90) / static_cast<double>(TurtleField::kUnit);
  TurtleShape shape;
  constexpr int reach = TurtleShape::kReach;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const double up = -dy;
      if (inside_arrow(dx * s + up * k, std::abs(dx * k - up * s)))
        shape.points[static_cast<std::size_t>(shape.count++)] = {static_cast<std::int16_t>(dx),
                                                                 static_cast<std::int16_t>(dy)};
    }
  }
  return shape;
}

// Takes any angle and returns its sine times kUnit; callers get the cosine as sine(degrees + 90).
std::int32_t TurtleField::sine(int degrees) {
  static const std::array<std::int32_t, 360> table = [] {
    std::array<std::int32_t, 360> t{};
    // One quadrant computed, the others mirrored, so that the table is exactly
    // symmetric and the sines of 0, 90, 180 and 270 are exact.
    for (int d = 0; d <= 90; ++d) {
      const auto v = static_cast<std::int32_t>(
          std::lround(std::sin(d * std::numbers::pi / 180) * static_cast<double>(kUnit)));
      t[static_cast<std::size_t>(d)] = v;
      t[static_cast<std::size_t>(180 - d)] = v;
      t[static_cast<std::size_t>((180 + d) % 360)] = -v;
      // For d = 0 the index 360 wraps to 0, where the value is 0 either way.
      t[static_cast<std::size_t>((360 - d) % 360)] = -v;
    }
    return t;
  }();
  return table[static_cast<std::size_t>(degrees_mod_360(degrees))];
}

// The cached shape_ may stay: it depends on the heading alone, and draw_turtle compares that.
void TurtleField::reset() {
  field_.fill(0);
  shown_.fill(0);
  color_select_ = 0;
  x_ = y_ = 0;
  heading_ = 0;
  shown_flag_ = false;
  pen_down_ = true;
  wrap_ = false;
  pen_ = 3;
  delay_ms_ = 0;
  image_count_ = 0;
  image_mask_.fill(false);
}

// The low four bits choose colour 0, the background, and bit 16 the bright set: 17 gives
// background 1 with colours 10, 12 and 14.
std::array<Rgb, 4> TurtleField::palette() const {
  const auto& colours = (color_select_ & 16) != 0 ? kBright : kPalette0;
  return {kStandardColours[static_cast<std::size_t>(color_select_ & 15)],
          kStandardColours[static_cast<std::size_t>(colours[0])],
          kStandardColours[static_cast<std::size_t>(colours[1])],
          kStandardColours[static_cast<std::size_t>(colours[2])]};
}

// The limits leave kWidth spare at both ends of int, so that adding an offset of up to kWidth
// cannot overflow.
int TurtleField::whole(std::int64_t v) {
  const std::int64_t w = floor_div(v, kUnit);
  constexpr std::int64_t lo = std::numeric_limits<int>::min() + kWidth;
  constexpr std::int64_t hi = std::numeric_limits<int>::max() - kWidth;
  return static_cast<int>(w < lo ? lo : (w > hi ? hi : w));
}

// Shifts the field's left and bottom edges to zero, folds, and shifts back, so the fraction of a
// pixel survives the wrap.
void TurtleField::wrap_position() {
  x_ = modulo(x_ + kOriginX * kUnit, kWidth * kUnit) - kOriginX * kUnit;
  y_ = modulo(y_ + (kHeight - 1 - kOriginY) * kUnit, kHeight * kUnit) -
       (kHeight - 1 - kOriginY) * kUnit;
}

long TurtleField::home() {
  x_ = y_ = 0;
  heading_ = 0;
  return redraw();
}

// The turtle is drawn in the pen's colour, so a shown one changes at once.
long TurtleField::set_pen_color(int colour) {
  pen_ = colour & 3;
  return redraw();
}

long TurtleField::set_position(int x, int y) {
  // The middle of the pixel, so that small rounding errors in later moves do not tip the turtle
  // into a neighbour. No line is drawn, and the position wraps whatever wrap_ says.
  x_ = x * kUnit + kUnit / 2;
  y_ = y * kUnit + kUnit / 2;
  wrap_position();
  return redraw();
}

long TurtleField::show() {
  shown_flag_ = true;
  return redraw();
}

long TurtleField::set_heading(int degrees) {
  heading_ = degrees_mod_360(degrees);
  return redraw();
}

long TurtleField::turn_right(int degrees) {
  // Reducing the angle first keeps the sum within -359..718, so a huge turn cannot overflow: 350
  // plus 370 becomes 360, then 0.
  heading_ = degrees_mod_360(heading_ + degrees % 360);
  return redraw();
}

long TurtleField::move(std::int64_t distance) {
  const std::int64_t nx = x_ + distance * sine(heading_);
  const std::int64_t ny = y_ + distance * sine(heading_ + 90);
  // With the turtle erased its mask is empty, so the line reaches both bitmaps.
  long written = erase_turtle();
  if (pen_down_ && distance != 0) {
    written += line(kOriginX + floor_div(x_, kUnit), kOriginY - floor_div(y_, kUnit),
                    kOriginX + floor_div(nx, kUnit), kOriginY - floor_div(ny, kUnit), pen_, wrap_);
  }
  x_ = nx;
  y_ = ny;
  // Only after the line, which needs the unwrapped end: a wrapped one would send it back across
  // the field.
  if (wrap_) wrap_position();
  return written + draw_turtle();
}

long TurtleField::draw(int x1, int y1, int x2, int y2, int colour) {
  return line(x1, y1, x2, y2, colour, false);  // clipped, never wrapped
}

long TurtleField::line(std::int64_t c1, std::int64_t r1, std::int64_t c2, std::int64_t r2,
                       int colour, bool wrapped) {
  const auto c = static_cast<std::uint8_t>(colour & 3);
  long written = 0;
  if (wrapped) {
    // Walks the full length and folds every point, so column -1 lands on kWidth - 1; a pixel
    // crossed twice counts twice.
    for_each_line_point<std::int64_t>(c1, r1, c2, r2, [&](std::int64_t x, std::int64_t y) {
      plot(static_cast<int>(modulo(x, kWidth)), static_cast<int>(modulo(y, kHeight)), c, written);
    });
    return written;
  }
  // A segment reaching far outside is cut down first, so that its length
  // costs nothing; near the field the exact line is kept.
  constexpr std::int64_t kFar = 4096;
  if (std::max({std::abs(c1), std::abs(r1), std::abs(c2), std::abs(r2)}) > kFar) {
    auto x1 = static_cast<double>(c1), y1 = static_cast<double>(r1);
    auto x2 = static_cast<double>(c2), y2 = static_cast<double>(r2);
    // The rectangle is one pixel wider than the field on every side, so the cut ends lie just
    // outside it and the bounds test below is still needed.
    if (!clip(x1, y1, x2, y2, -1, kWidth, -1, kHeight)) return 0;
    c1 = std::llround(x1);
    r1 = std::llround(y1);
    c2 = std::llround(x2);
    r2 = std::llround(y2);
  }
  for_each_line_point<std::int64_t>(c1, r1, c2, r2, [&](std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
      plot(static_cast<int>(x), static_cast<int>(y), c, written);
  });
  return written;
}

// The field takes every pixel; the picture too, except where the turtle lies
// on it: the turtle stays on top, and its erase will show the new pixel.
void TurtleField::plot(int x, int y, std::uint8_t colour, long& written) {
  field_.set(x, y, colour);
  if (!under_turtle(x, y)) shown_.set(x, y, colour);
  ++written;
}

bool TurtleField::under_turtle(int x, int y) const {
  // Without an image, image_left_ and image_top_ may be left from an earlier one.
  if (image_count_ == 0) return false;
  const int lx = x - image_left_, ly = y - image_top_;
  if (lx < 0 || ly < 0 || lx >= kSpan || ly >= kSpan) return false;
  return image_mask_[static_cast<std::size_t>(ly * kSpan + lx)];
}

// Needs image_left_ and image_top_ as they were when the turtle was drawn, to find its mask
// entries. A second call finds an empty list and writes nothing.
long TurtleField::erase_turtle() {
  for (int i = 0; i < image_count_; ++i) {
    const Point p = image_[static_cast<std::size_t>(i)];
    shown_.set(p.x, p.y, field_.at(p.x, p.y));
    image_mask_[static_cast<std::size_t>((p.y - image_top_) * kSpan + (p.x - image_left_))] = false;
  }
  const long erased = image_count_;
  image_count_ = 0;
  return erased;
}

long TurtleField::draw_turtle() {
  if (!shown_flag_) return 0;
  const int c = column_of(x_), r = row_of(y_);
  // A turtle whose own pixel is off the field is not drawn at all, even where its arrowhead would
  // reach in.
  if (!shown_.contains(c, r)) return 0;
  if (shape_heading_ != heading_) {
    shape_ = turtle_shape(heading_);
    shape_heading_ = heading_;
  }
  image_left_ = c - kReach;
  image_top_ = r - kReach;
  const auto pen = static_cast<std::uint8_t>(pen_);
  for (int i = 0; i < shape_.count; ++i) {
    const Point o = shape_.points[static_cast<std::size_t>(i)];
    const int x = c + o.x, y = r + o.y;
    // At an edge the arrowhead is cut off, not wrapped, and only the pixels written are listed for
    // erasing.
    if (!shown_.contains(x, y)) continue;
    shown_.set(x, y, pen);
    image_[static_cast<std::size_t>(image_count_++)] = {static_cast<std::int16_t>(x),
                                                        static_cast<std::int16_t>(y)};
    image_mask_[static_cast<std::size_t>((o.y + kReach) * kSpan + (o.x + kReach))] = true;
  }
  return image_count_;
}

// Counts both passes: a turtle of 50 pixels redrawn in place gives 100.
long TurtleField::redraw() {
  if (!shown_flag_) return 0;
  const long erased = erase_turtle();
  return erased + draw_turtle();
}

}  // namespace platform
