// Sharp scaling of a frame into a window's own pixels (the surface path of
// window_screen.h), by the display's rules (platform/display.h), a changed part at a
// time. A plain function of memory: the window's surface is only its pixels,
// their rows' pitch and their format.
//
// Where an axis scales by a whole multiple, a frame pixel is packed once and
// written as many times, and a picture row made of the same frame rows as
// the one above it is a copy of it; only a fractional scale blends.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/types.h"

namespace platform::window {

// A direct-colour pixel of 2, 3 or 4 bytes (little-endian): each channel's
// top bits (8 - loss of them) at its shift, and the alpha mask set, as SDL's
// pixel formats describe it. A window's surface has no other kind.
struct PixelFormat {
  int bytes = 4;
  int r_loss = 0, g_loss = 0, b_loss = 0;
  int r_shift = 16, g_shift = 8, b_shift = 0;
  std::uint32_t alpha = 0;
};

// Where the picture is drawn: pixels whose rows lie pitch bytes apart, the
// picture's top left corner at (x, y) of them.
struct Target {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  int x = 0, y = 0;
  PixelFormat format;
};

// A part of the target, in its pixels.
struct Drawn {
  int x = 0, y = 0, w = 0, h = 0;
};

class Scaler {
 public:
  // For a frame of from_width x from_height shown as a picture of
  // to_width x to_height.
  void build(int from_width, int from_height, int to_width, int to_height);
  // Draws the picture's pixels that a part of the frame reaches; the part of
  // the target it drew (empty where the part reaches none).
  Drawn scale(const Frame& from, const FrameRect& part, const Target& to) const;

 private:
  display::ScaleAxis x_, y_;
  int x_multiple_ = 0;  // the picture's width over the frame's, when whole; else 0
};

}  // namespace platform::window
