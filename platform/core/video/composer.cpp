// The frame composer (core/video/composer.h, platform/picture.h); the text screen's
// glyphs are compose_text.cpp's.
#include "core/video/composer.h"

#include <algorithm>
#include <array>

#include "core/machine.h"
#include "platform/picture.h"

namespace platform {

namespace {

// The pointer: an arrow, 'X' black outline, 'o' white inside, hot spot at (0, 0).
constexpr const char* kArrow[] = {
    "X",        "XX",       "XoX",       "XooX",       "XoooX",      "XooooX",
    "XoooooX",  "XooooooX", "XoooooooX", "XooooooooX", "XoooooXXXX", "XooXooX",
    "XoX XooX", "XX  XooX", "X    XooX", "     XooX",  "      XX",
};

// One flat pass through a colour table made once per frame: composing runs at
// every presented frame, in the checked build too.
template <std::size_t N>
void from_bitmap(const Bitmap& b, const std::array<Rgb, N>& colours, std::uint8_t* out) {
  static_assert((N & (N - 1)) == 0, "the table is indexed by masking");
  for (const std::uint8_t index : b.data()) {
    const Rgb c = colours[index & (N - 1)];
    *out++ = c.r;
    *out++ = c.g;
    *out++ = c.b;
  }
}

// One span of a row, through the same colours.
template <std::size_t N>
void compose_span(const Bitmap& b, const std::array<Rgb, N>& colours, Frame& f, int y, int x0,
                  int x1) {
  const std::uint8_t* src = &b.data()[static_cast<std::size_t>(y * b.width() + x0)];
  std::uint8_t* out = &f.rgb[static_cast<std::size_t>((y * f.width + x0) * 3)];
  for (int x = x0; x <= x1; ++x) {
    const Rgb c = colours[*src++ & (N - 1)];
    *out++ = c.r;
    *out++ = c.g;
    *out++ = c.b;
  }
}

constexpr int kArrowWidth = 10, kArrowHeight = std::size(kArrow);

FrameRect pointer_rect(int px, int py) { return {px, py, kArrowWidth, kArrowHeight}; }

FrameRect clipped(FrameRect r, const Frame& f) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, f.width), y1 = std::min(r.y + r.h, f.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool overlap(const FrameRect& a, const FrameRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

FrameRect joined(const FrameRect& a, const FrameRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

long area(const FrameRect& r) { return long{r.w} * r.h; }

// Enough rectangles for a few separate changes (two turtles, a pointer, a
// text); beyond that, pushing many small parts costs more than their waste.
constexpr std::size_t kMaxRects = 8;

// Damaged rows run together into one rectangle while their spans overlap.
std::vector<FrameRect> rects_of(const Damage& d) {
  std::vector<FrameRect> rects;
  int lo = 0, hi = -1, top = 0;
  const auto flush = [&](int end) {
    if (hi >= lo) rects.push_back({lo, top, hi - lo + 1, end - top});
    hi = -1;
  };
  for (int y = d.top; y <= d.bottom; ++y) {
    const Damage::Span s = d.rows[static_cast<std::size_t>(y)];
    if (s.lo > s.hi) {
      flush(y);
    } else if (hi >= lo && s.lo <= hi + 1 && s.hi + 1 >= lo) {
      lo = std::min(lo, s.lo);
      hi = std::max(hi, s.hi);
    } else {
      flush(y);
      lo = s.lo;
      hi = s.hi;
      top = y;
    }
  }
  flush(d.bottom + 1);
  return rects;
}

// Joins the two rectangles whose union wastes the least until few are left.
// Many rectangles (rows written with rows between them left alone) are first
// halved by joining neighbours, which lie near each other as the list follows
// the rows, so that choosing the best pairs stays cheap.
void limit(std::vector<FrameRect>& rects) {
  while (rects.size() > 4 * kMaxRects) {
    std::vector<FrameRect> halved;
    halved.reserve(rects.size() / 2 + 1);
    for (std::size_t i = 0; i < rects.size(); i += 2)
      halved.push_back(i + 1 < rects.size() ? joined(rects[i], rects[i + 1]) : rects[i]);
    rects.swap(halved);
  }
  while (rects.size() > kMaxRects) {
    std::size_t best_i = 0, best_j = 1;
    long best = -1;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const long waste = area(joined(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (best < 0 || waste < best) {
          best = waste;
          best_i = i;
          best_j = j;
        }
      }
    rects[best_i] = joined(rects[best_i], rects[best_j]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_j));
  }
}

void draw_pointer(Frame& f, int px, int py) {
  int row = 0;
  for (const char* line : kArrow) {
    for (int col = 0; line[col] != '\0'; ++col) {
      const int x = px + col, y = py + row;
      if (line[col] == ' ' || x < 0 || y < 0 || x >= f.width || y >= f.height) continue;
      std::uint8_t* p = &f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)];
      const std::uint8_t v = line[col] == 'X' ? 0 : 255;
      p[0] = p[1] = p[2] = v;
    }
    ++row;
  }
}

// The colours the monitor shows the display's pixel values in.
std::array<Rgb, 16> colours_of(const Machine& m) {
  std::array<Rgb, 16> colours{};
  if (m.monitor() == Monitor::graphics) {
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = m.screen.shown(static_cast<std::uint8_t>(i));
  } else if (m.monitor() == Monitor::field) {
    const std::array<Rgb, 4> four = m.field.palette();
    std::copy(four.begin(), four.end(), colours.begin());
  }
  return colours;
}

}  // namespace

namespace picture {

Monitor monitor(const Machine& m) { return m.monitor(); }

int width(const Machine& m) {
  return m.monitor() == Monitor::field ? TurtleField::kWidth : GraphicsScreen::kWidth;
}

int height(const Machine& m) {
  switch (m.monitor()) {
    case Monitor::graphics:
      return GraphicsScreen::kHeight;
    case Monitor::field:
      return TurtleField::kHeight;
    case Monitor::text:
      break;
  }
  return kTextFrameHeight;
}

Frame compose(const Machine& m) {
  Frame f{width(m), height(m), {}};
  f.rgb.resize(static_cast<std::size_t>(f.width * f.height * 3));
  switch (m.monitor()) {
    case Monitor::graphics:
      from_bitmap(m.screen.pixels(), colours_of(m), f.rgb.data());
      if (m.mouse.visible()) draw_pointer(f, m.mouse.x(), m.mouse.y());
      break;
    case Monitor::field:
      from_bitmap(m.field.pixels(), m.field.palette(), f.rgb.data());
      break;
    case Monitor::text:
      compose_text(m.text.cells(), f.rgb.data());
      break;
  }
  return f;
}

const TextCells& text(const Machine& m) { return m.text.cells(); }

bool text_shown(const Machine& m) {
  return m.monitor() == Monitor::text && m.text.cells().has_text();
}

}  // namespace picture

void update(Machine& m, KeptFrame& kept) {
  const Monitor monitor = m.monitor();
  const std::array<Rgb, 16> colours = colours_of(m);
  const int px = m.mouse.x(), py = m.mouse.y();
  const bool pointer = monitor == Monitor::graphics && m.mouse.visible();
  const int width = picture::width(m), height = picture::height(m);
  const bool afresh = !kept.valid_ || kept.monitor_ != monitor || kept.colours_ != colours ||
                      kept.frame_.width != width || kept.frame_.height != height ||
                      monitor == Monitor::text;
  kept.changed_.clear();
  if (afresh) {
    kept.frame_ = picture::compose(m);
    kept.changed_.push_back({0, 0, kept.frame_.width, kept.frame_.height});
    m.screen.take_damage();
    m.field.take_damage();
  } else {
    const bool graphics = monitor == Monitor::graphics;
    const Bitmap& b = graphics ? m.screen.pixels() : m.field.pixels();
    kept.changed_ = rects_of(graphics ? m.screen.take_damage() : m.field.take_damage());
    if (pointer != kept.pointer_ || px != kept.pointer_x_ || py != kept.pointer_y_) {
      if (kept.pointer_) kept.changed_.push_back(pointer_rect(kept.pointer_x_, kept.pointer_y_));
      if (pointer) kept.changed_.push_back(pointer_rect(px, py));
    }
    limit(kept.changed_);
    for (FrameRect& r : kept.changed_) {
      r = clipped(r, kept.frame_);
      for (int y = r.y; y < r.y + r.h; ++y)
        compose_span(b, colours, kept.frame_, y, r.x, r.x + r.w - 1);
    }
    std::erase_if(kept.changed_, [](const FrameRect& r) { return r.w == 0 || r.h == 0; });
    // The pointer lies on top of whatever was composed beneath it.
    const FrameRect here = pointer_rect(px, py);
    if (pointer && std::any_of(kept.changed_.begin(), kept.changed_.end(),
                               [&](const FrameRect& r) { return overlap(r, here); }))
      draw_pointer(kept.frame_, px, py);
  }
  kept.valid_ = true;
  kept.monitor_ = monitor;
  kept.colours_ = colours;
  kept.pointer_ = pointer;
  kept.pointer_x_ = px;
  kept.pointer_y_ = py;
}

std::uint32_t Frame::pixel(int x, int y) const {
  const auto* p = &rgb.at(static_cast<std::size_t>((y * width + x) * 3));
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

}  // namespace platform
