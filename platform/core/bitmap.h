// Indexed bitmaps: the framebuffers of the graphics screen and the turtle field.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Bitmap {
 public:
  Bitmap(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Internal access: the point must lie inside.
  std::uint8_t at(int x, int y) const {
    assert(contains(x, y));
    return pixels_[index(x, y)];
  }
  void set(int x, int y, std::uint8_t c) {
    assert(contains(x, y));
    pixels_[index(x, y)] = c;
  }
  // Public drawing: clips silently; true when the pixel was written.
  bool plot(int x, int y, std::uint8_t c) {
    if (!contains(x, y)) return false;
    pixels_[index(x, y)] = c;
    return true;
  }
  void fill(std::uint8_t c) { pixels_.assign(pixels_.size(), c); }
  const std::vector<std::uint8_t>& data() const { return pixels_; }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace platform
