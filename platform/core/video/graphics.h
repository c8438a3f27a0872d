// The graphics screen's state and drawing, backend-free. The services in
// screen_services.cpp check that the screen is open, charge the costs and
// forward here. Public operations clip silently at the screen's edge.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/video/bitmap.h"
#include "core/video/font.h"

namespace platform {

struct PointType;

// What a drawing operation did, for the costs.
struct DrawCost {
  long pixels = 0;  // pixels written
  int chars = 0;    // characters of a stroked-font text
  int size = 0;     // its size (0 for the 8x8 font)
};

class GraphicsScreen {
 public:
  static constexpr int kWidth = 640, kHeight = 480;

  GraphicsScreen();

  // INITGRAPH: opens afresh with the defaults (colour 15, solid fill in 15, solid
  // lines one pixel wide, 8x8 font size 1, background 0), the driver file
  // egavga.bgi read from dir. Returns GROK or the error; on an error the screen
  // is closed. display: whether a display exists at all.
  std::int16_t open(const std::filesystem::path& dir, bool display);
  void close();
  bool is_open() const { return open_; }

  // Colours are taken modulo 16; unknown fill patterns and line widths leave
  // the style as it was; every line is solid.
  DrawCost clear();
  void set_bk_color(int c);
  void set_color(int c);
  void set_fill_style(int pattern, int c);
  void set_line_style(int style, unsigned pattern, int thickness);
  // Loads a stroked font at its first use after an open.
  void set_text_style(int font, int direction, int size);
  DrawCost bar(int x1, int y1, int x2, int y2);
  DrawCost line(int x1, int y1, int x2, int y2);
  DrawCost fill_poly(int count, const PointType* points);
  DrawCost put_pixel(int x, int y, int c);
  DrawCost out_text(int x, int y, std::string_view text);

  // State, for the services, the composer and tests.
  const Bitmap& pixels() const { return pixels_; }
  // The pixels written since the last take, for the composer.
  Damage take_damage() { return pixels_.take_damage(); }
  int color() const { return color_; }
  int bk_color() const { return bk_color_; }
  int fill_pattern() const { return fill_pattern_; }
  int fill_color() const { return fill_color_; }
  int line_thickness() const { return line_thickness_; }
  // The font and size a text is drawn in now: (0, 1) when the chosen stroked
  // font could not be loaded.
  int text_font() const { return font_; }
  int text_size() const { return size_; }
  // The colour shown for a pixel value: the driver's palette, colour 0 showing
  // as the background colour.
  Rgb shown(std::uint8_t index) const;

 private:
  // The fill style's colour at a pixel (stripes keep to the screen's rows).
  std::uint8_t fill_at(int x, int y) const;
  long fill_pixel(int x, int y) { return pixels_.plot(x, y, fill_at(x, y)) ? 1 : 0; }
  long fill_span(int y, long x1, long x2);
  // A line in the drawing colour and line width; width 1 for the text strokes.
  long draw_line(int x1, int y1, int x2, int y2, int width);

  Bitmap pixels_{kWidth, kHeight};
  bool open_ = false;
  std::filesystem::path dir_;
  std::array<Rgb, 16> palette_{};
  int color_ = 15;
  int bk_color_ = 0;
  int fill_pattern_ = 1;
  int fill_color_ = 15;
  int line_thickness_ = 1;
  int font_ = 0;
  int size_ = 1;
  // Stroked fonts by number, loaded at first use; a slot that was tried and
  // failed holds nullptr and stays failed until the next open.
  std::array<std::optional<std::shared_ptr<const StrokeFont>>, 11> fonts_{};
};

}  // namespace platform
