// What the font tests share: the built fonts and the pixels a text covers.
#pragma once

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/video/font.h"
#include "core/video/raster.h"

namespace font_test {

inline std::filesystem::path built(std::string_view name) {
  return std::filesystem::path(TURTLES_GAME_DIR) / name;
}

struct Segment {
  int x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

inline std::vector<Segment> segments(const platform::StrokeFont& font, int size, int x, int y,
                                     std::string_view text) {
  std::vector<Segment> out;
  platform::draw_stroke_text(font, size, x, y, text, [&](int x1, int y1, int x2, int y2) {
    out.push_back({x1, y1, x2, y2});
  });
  return out;
}

// The pixels' bounding box, inclusive; empty when nothing is drawn.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool empty() const { return left > right; }
  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

template <class Range>
Box pixel_box(const Range& segs) {
  Box box;
  for (const Segment& s : segs) {
    platform::for_each_line_point(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) { box.add(x, y); });
  }
  return box;
}

}  // namespace font_test
