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

#include "core/bitmap.h"
#include "core/font.h"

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
  // stays closed. display: whether a display exists at all.
  std::int16_t open(const std::filesystem::path& dir, bool display);
  void close();
  bool is_open() const { return open_; }

  DrawCost clear();
  void set_bk_color(int c);
  void set_color(int c);
  void set_fill_style(int pattern, int c);
  void set_line_style(int style, unsigned pattern, int thickness);
  void set_text_style(int font, int direction, int size);
  DrawCost bar(int x1, int y1, int x2, int y2);
  DrawCost line(int x1, int y1, int x2, int y2);
  DrawCost fill_poly(int count, const PointType* points);
  DrawCost put_pixel(int x, int y, int c);
  DrawCost out_text(int x, int y, std::string_view text);

  // State, for the services, the composer and tests.
  const Bitmap& pixels() const { return pixels_; }
  int color() const { return color_; }
  int bk_color() const { return bk_color_; }
  // The font and size a text is drawn in now: (0, 1) when the chosen stroked
  // font could not be loaded.
  int text_font() const;
  int text_size() const;
  // The colour shown for a pixel value: the driver's palette, colour 0 showing
  // as the background colour.
  Rgb shown(std::uint8_t index) const;

 private:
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
  // Stroked fonts by number, loaded at first use; an empty slot that was tried
  // and failed stays failed until the next open.
  std::array<std::optional<std::shared_ptr<const StrokeFont>>, 11> fonts_{};
};

}  // namespace platform
