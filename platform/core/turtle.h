// The turtle field's state and drawing, backend-free. The services in
// field_services.cpp charge the costs and the turtle's pauses and forward here.
#pragma once

#include <array>
#include <cstdint>

#include "core/bitmap.h"

namespace platform {

class TurtleField {
 public:
  static constexpr int kWidth = 320, kHeight = 200;

  // GRAPHCOLORMODE: cleared to colour 0, palette green, red, brown on black;
  // turtle at home, heading 0, hidden, pen down, no wrap, delay 0, pen colour 3.
  void reset();

  // What is shown: the field with the turtle's image on it, and the four
  // colours of the current palette.
  const Bitmap& pixels() const { return pixels_; }
  std::array<Rgb, 4> palette() const;

  // (the operations are declared below by the field's implementation)

 private:
  Bitmap pixels_{kWidth, kHeight};
  int color_select_ = 0;
};

}  // namespace platform
