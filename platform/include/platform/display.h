// The rules every host's display follows: where the 4:3 picture lies in a
// window or canvas, how it is scaled there, the shape of a frame's pixels in
// it, how a point of the window or canvas maps back to the 640x480 space of the
// pointer, and which keys are the display's own.
#pragma once

#include <vector>

namespace platform::display {

// A box of a drawable area, in its pixels.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// Where the picture lies in a drawable area of width x height pixels: the
// largest 4:3 box of whole pixels that fits, centred.
Box picture_box(int width, int height);

// A window's first size on a desktop whose usable area is width x height
// pixels, with room kept for the window's frame (kFrameAllowance rows: a title
// bar and borders): the largest whole multiple of the 640x480 picture where one
// of at least 2x fits; otherwise the largest 4:3 box of whole pixels that
// fits, which sharp scaling shows as it shows a resized window. Never below
// the least window, kLeastWidth x kLeastHeight.
constexpr int kFrameAllowance = 48;
constexpr int kLeastWidth = 320, kLeastHeight = 240;
struct Size {
  int w = 0, h = 0;
};
Size first_window_size(int width, int height);

// The shape of one pixel of a width x height frame that fills the 4:3
// picture, as the smallest whole width : height (1 : 1 for the 640x480
// screen, 5 : 6 for the 320x200 field and the 640x400 text screen).
struct PixelShape {
  int width = 1, height = 1;
  friend bool operator==(const PixelShape&, const PixelShape&) = default;
};
PixelShape pixel_shape(int width, int height);

// Sharp scaling: whole pixels up to the next whole multiple of the frame's size
// at or above the box's, then smoothly down to the box, so that edges stay
// crisp and no pixel comes out a line wider than its neighbours. The multiple,
// at least 1.
int sharp_multiple(int frame, double box);

// Sharp scaling along one axis, from a frame's pixels to the picture's, for a
// host that scales on the processor. Each picture pixel blends two frame pixels.
struct ScaleAxis {
  std::vector<int> a, b;         // the two frame pixels of each picture pixel
  std::vector<int> w;            // b's weight, in 256ths
  std::vector<int> first, last;  // the picture pixels each frame pixel reaches
  void build(int from, int to);
};
// A channel (0..255) of a picture pixel between the channels a and b of two
// frame pixels, b weighing w/256 (a ScaleAxis's w), rounded to the nearest.
constexpr int blend(int a, int b, int w) { return (a * (256 - w) + b * w + 128) >> 8; }

// Alt+Enter and F11 (by their HID usages; modifiers as pc_keyboard.h's):
// keys of the display, which toggle fullscreen, never of the program.
bool is_fullscreen_key(int usage, unsigned modifiers);

// A point of a window or canvas in the 640x480 space, unclamped: outside the
// picture it lies outside 0..639, 0..479. (ux, uy) names a unit of the surface
// (a window coordinate, a CSS pixel) and is taken at its centre; scale_x and
// scale_y are drawable pixels per unit, and box is where the picture lies, in
// drawable pixels.
struct Point {
  int x = 0, y = 0;
};
Point to_picture(double ux, double uy, double scale_x, double scale_y, const Box& box);

}  // namespace platform::display
