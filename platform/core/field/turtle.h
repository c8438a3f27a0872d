// The turtle field's state and drawing, backend-free. The services in
// field_services.cpp charge the costs and the turtle's pauses and forward here.
//
// Two bitmaps: the field itself, which every drawing and every read works on,
// and the picture the monitor shows, which is the field with the turtle's image
// on top. The turtle therefore never changes the field, and a read never sees
// it. The image is clipped at the field's edges (not wrapped), and a turtle
// whose own pixel lies outside the field (possible only without WRAP) is not
// drawn at all.
#pragma once

#include <array>
#include <cstdint>

#include "core/video/bitmap.h"

namespace platform {

// The turtle's image for a heading in whole degrees, as the offsets of its
// pixels from the turtle's own pixel (x right, y down): the field's turtle,
// and any other turtle drawn over the field as it is (a ghost).
struct TurtleShape {
  // The image fits a square of this half-size around the turtle's pixel.
  static constexpr int kReach = 8, kSpan = 2 * kReach + 1;
  struct Point {
    std::int16_t x, y;
  };
  std::array<Point, kSpan * kSpan> points{};
  int count = 0;
};
TurtleShape turtle_shape(int heading);

class TurtleField {
 public:
  static constexpr int kWidth = 320, kHeight = 200;
  // Turtle position (0, 0) lies in this screen pixel; turtle y grows upwards.
  static constexpr int kOriginX = 159, kOriginY = 99;
  // The position is kept in 1/65536 units.
  static constexpr std::int64_t kUnit = 65536;

  // GRAPHCOLORMODE: cleared to colour 0, palette green, red, brown on black;
  // turtle at home, heading 0, hidden, pen down, no wrap, delay 0, pen colour 3.
  void reset();

  // What is shown: the field with the turtle's image on it, and the four
  // colours of the current palette.
  const Bitmap& pixels() const { return shown_; }
  // The pixels of the picture written since the last take, for the composer.
  Damage take_damage() { return shown_.take_damage(); }
  std::array<Rgb, 4> palette() const;
  // The field without the turtle.
  const Bitmap& field() const { return field_; }

  // HIRESCOLOR: low four bits the colour shown for 0, 16 the bright palette.
  void set_color_select(int value) { color_select_ = value; }

  // The operations. Those that return a count give the pixels they wrote, the
  // turtle's erase and redraw included.
  long home();
  void pen_up() { pen_down_ = false; }
  void set_wrap() { wrap_ = true; }
  long set_pen_color(int colour);
  long set_position(int x, int y);
  long show();
  void set_delay(int ms) { delay_ms_ = ms > 0 ? ms : 0; }
  long set_heading(int degrees);
  long turn_right(int degrees);      // a negative angle turns left
  long move(std::int64_t distance);  // along the heading; negative goes back
  int xcor() const { return whole(x_); }
  int ycor() const { return whole(y_); }
  // The screen pixel of a position in 1/65536 units (may lie outside).
  static int column_of(std::int64_t x) { return kOriginX + whole(x); }
  static int row_of(std::int64_t y) { return kOriginY - whole(y); }
  // Whether the turtle's image covers a pixel of the picture.
  bool under_turtle(int x, int y) const;
  // Colour 0..3 of a screen pixel, -1 outside.
  int dot_color(int x, int y) const { return field_.contains(x, y) ? field_.at(x, y) : -1; }
  long draw(int x1, int y1, int x2, int y2, int colour);

  // State, for the services and tests.
  bool turtle_shown() const { return shown_flag_; }
  bool pen_down() const { return pen_down_; }
  bool wrapping() const { return wrap_; }
  int pen_color() const { return pen_; }
  int delay_ms() const { return delay_ms_; }
  int heading() const { return heading_; }
  std::int64_t x() const { return x_; }  // in 1/65536 units
  std::int64_t y() const { return y_; }

  // The sine of whole degrees in 1/65536 (sine of 90 is exactly 65536).
  static std::int32_t sine(int degrees);

 private:
  static constexpr int kReach = TurtleShape::kReach, kSpan = TurtleShape::kSpan;
  using Point = TurtleShape::Point;

  static int whole(std::int64_t v);
  void wrap_position();
  long erase_turtle();
  long draw_turtle();
  long redraw();
  // A line of screen pixels, wrapped at the edges or clipped.
  long line(std::int64_t c1, std::int64_t r1, std::int64_t c2, std::int64_t r2, int colour,
            bool wrapped);
  void plot(int x, int y, std::uint8_t colour, long& written);

  Bitmap field_{kWidth, kHeight};
  Bitmap shown_{kWidth, kHeight};
  int color_select_ = 0;

  std::int64_t x_ = 0, y_ = 0;
  int heading_ = 0;
  bool shown_flag_ = false;
  bool pen_down_ = true;
  bool wrap_ = false;
  int pen_ = 3;
  int delay_ms_ = 0;

  // The image's shape for the heading it was last drawn at.
  TurtleShape shape_;
  int shape_heading_ = -1;
  // The image as it lies on the picture now: its pixels and a mask of them.
  std::array<Point, kSpan * kSpan> image_{};
  int image_count_ = 0;
  int image_left_ = 0, image_top_ = 0;
  std::array<bool, kSpan * kSpan> image_mask_{};
};

}  // namespace platform
