// Indexed bitmaps: the framebuffers of the graphics screen and the turtle field.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace platform {

// The pixels written since the last take: for each row, the first and last
// column written (lo > hi for a row left alone). Kept where pixels are written,
// so that a frame costs only what changed.
struct Damage {
  struct Span {
    int lo, hi;
  };
  int top = 0, bottom = -1;  // the rows that hold a span; none when top > bottom
  std::vector<Span> rows;

  bool empty() const { return top > bottom; }
};

class Bitmap {
 public:
  Bitmap(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), 0) {
    damage_.rows.assign(static_cast<std::size_t>(height), {width, -1});
    mark_all();
  }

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
    mark(x, y);
  }
  // Public drawing: clips silently; true when the pixel was written.
  bool plot(int x, int y, std::uint8_t c) {
    if (!contains(x, y)) return false;
    pixels_[index(x, y)] = c;
    mark(x, y);
    return true;
  }
  void fill(std::uint8_t c) {
    pixels_.assign(pixels_.size(), c);
    mark_all();
  }
  const std::vector<std::uint8_t>& data() const { return pixels_; }

  // What was written since the last take, and a fresh start for the next one.
  Damage take_damage() {
    Damage taken = damage_;
    for (int y = damage_.top; y <= damage_.bottom; ++y)
      damage_.rows[static_cast<std::size_t>(y)] = {width_, -1};
    damage_.top = height_;
    damage_.bottom = -1;
    return taken;
  }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  void mark(int x, int y) {
    Damage::Span& s = damage_.rows[static_cast<std::size_t>(y)];
    s.lo = std::min(s.lo, x);
    s.hi = std::max(s.hi, x);
    damage_.top = std::min(damage_.top, y);
    damage_.bottom = std::max(damage_.bottom, y);
  }
  void mark_all() {
    damage_.rows.assign(damage_.rows.size(), {0, width_ - 1});
    damage_.top = 0;
    damage_.bottom = height_ - 1;
  }
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  Damage damage_;
};

}  // namespace platform
