// The window's scaler against the display's rules worked out pixel by pixel:
// at whole multiples (where it copies), at fractional scales (where it
// blends) and below the frame's size, in each kind of pixel a window's
// surface can have, for a whole frame and for changed parts of one.
#include "scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::Frame;
using platform::FrameRect;
using platform::window::Drawn;
using platform::window::PixelFormat;
using platform::window::Scaler;
using platform::window::Target;
namespace display = platform::display;

// Neighbours of unlike colours, every channel taking every value.
Frame frame_of(int width, int height) {
  Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
  std::uint32_t h = 12345;
  for (auto& c : f.rgb) {
    h = h * 1103515245u + 12345u;
    c = static_cast<std::uint8_t>(h >> 16);
  }
  return f;
}

struct Picture {
  int width, height;  // the target, around the picture
  int x, y;           // where the picture lies
  int w, h;           // the picture
  int pitch;          // a row's bytes, more than its pixels need
  PixelFormat format;
  std::vector<std::uint8_t> pixels;
  Picture(int pw, int ph, PixelFormat f)
      : width(pw + 11),
        height(ph + 6),
        x(7),
        y(3),
        w(pw),
        h(ph),
        pitch(width * f.bytes + 5),
        format(f),
        pixels(static_cast<std::size_t>(pitch * height), 0xab) {}
  Target target() { return {pixels.data(), pitch, x, y, format}; }
  std::uint32_t at(int px, int py) const {
    std::uint32_t v = 0;
    std::memcpy(&v, &pixels[static_cast<std::size_t>(py * pitch + px * format.bytes)],
                static_cast<std::size_t>(format.bytes));
    return v;
  }
};

std::uint32_t untouched(const PixelFormat& f) {
  std::uint32_t v = 0;
  std::memset(&v, 0xab, static_cast<std::size_t>(f.bytes));
  return v;
}

// Picture pixel (i, j) by the rules: the two frame pixels of each axis
// blended across, then the two rows down; packed as the format says.
std::uint32_t expected(const Frame& f, const display::ScaleAxis& xs, const display::ScaleAxis& ys,
                       int i, int j, const PixelFormat& fmt) {
  const auto k = static_cast<std::size_t>(i), l = static_cast<std::size_t>(j);
  const auto c = [&](int x, int y, int ch) {
    return int{f.rgb[static_cast<std::size_t>((y * f.width + x) * 3 + ch)]};
  };
  int v[3];
  for (int ch = 0; ch < 3; ++ch) {
    const int upper = display::blend(c(xs.a[k], ys.a[l], ch), c(xs.b[k], ys.a[l], ch), xs.w[k]);
    const int lower = display::blend(c(xs.a[k], ys.b[l], ch), c(xs.b[k], ys.b[l], ch), xs.w[k]);
    v[ch] = display::blend(upper, lower, ys.w[l]);
  }
  const std::uint32_t packed = (static_cast<std::uint32_t>(v[0] >> fmt.r_loss) << fmt.r_shift) |
                               (static_cast<std::uint32_t>(v[1] >> fmt.g_loss) << fmt.g_shift) |
                               (static_cast<std::uint32_t>(v[2] >> fmt.b_loss) << fmt.b_shift) |
                               fmt.alpha;
  return fmt.bytes == 4 ? packed : packed & ((1u << (8 * fmt.bytes)) - 1);
}

// The picture pixels a part's frame pixels take part in, along one axis.
std::pair<int, int> reach(const display::ScaleAxis& axis, int from, int count) {
  int first = -1, last = -2;
  for (int j = 0; j < static_cast<int>(axis.a.size()); ++j) {
    const auto k = static_cast<std::size_t>(j);
    const bool in = (axis.a[k] >= from && axis.a[k] < from + count) ||
                    (axis.b[k] >= from && axis.b[k] < from + count);
    if (in && first < 0) first = j;
    if (in) last = j;
  }
  return {first, last};
}

// Scales the parts one after another into an untouched picture: each draws
// what it reaches, exactly as the rules say, and nothing else.
void check(int fw, int fh, int pw, int ph, const PixelFormat& fmt,
           const std::vector<FrameRect>& parts) {
  const Frame f = frame_of(fw, fh);
  display::ScaleAxis xs, ys;
  xs.build(fw, pw);
  ys.build(fh, ph);
  Scaler scaler;
  scaler.build(fw, fh, pw, ph);
  for (const FrameRect& part : parts) {
    SCOPED_TRACE("part " + std::to_string(part.x) + "," + std::to_string(part.y) + " " +
                 std::to_string(part.w) + "x" + std::to_string(part.h));
    Picture p(pw, ph, fmt);
    const Drawn d = scaler.scale(f, part, p.target());
    const auto [x0, x1] = reach(xs, part.x, part.w);
    const auto [y0, y1] = reach(ys, part.y, part.h);
    EXPECT_EQ(d.x, p.x + x0);
    EXPECT_EQ(d.y, p.y + y0);
    EXPECT_EQ(d.w, x1 - x0 + 1);
    EXPECT_EQ(d.h, y1 - y0 + 1);
    int wrong = 0;
    for (int y = 0; y < p.height && wrong < 5; ++y)
      for (int x = 0; x < p.width && wrong < 5; ++x) {
        const int i = x - p.x, j = y - p.y;
        const bool drawn = i >= x0 && i <= x1 && j >= y0 && j <= y1;
        const std::uint32_t want = drawn ? expected(f, xs, ys, i, j, fmt) : untouched(fmt);
        if (p.at(x, y) != want) {
          ADD_FAILURE() << "pixel " << i << "," << j << " of the picture: " << std::hex
                        << p.at(x, y) << ", not " << want << (drawn ? "" : " (untouched)");
          ++wrong;
        }
      }
  }
}

constexpr PixelFormat kXrgb8888{4, 0, 0, 0, 16, 8, 0, 0};
constexpr PixelFormat kArgb8888{4, 0, 0, 0, 16, 8, 0, 0xff000000u};
constexpr PixelFormat kAbgr8888{4, 0, 0, 0, 0, 8, 16, 0xff000000u};
constexpr PixelFormat kRgb24{3, 0, 0, 0, 16, 8, 0, 0};
constexpr PixelFormat kRgb565{2, 3, 2, 3, 11, 5, 0, 0};

TEST(Scaler, DrawsEachSizeAsTheRulesSay) {
  struct Case {
    const char* what;
    int fw, fh, pw, ph;
  };
  const Case cases[] = {
      {"the screen at 1x", 640, 480, 640, 480},
      {"the screen at 2x", 640, 480, 1280, 960},
      {"the screen at 3x", 640, 480, 1920, 1440},
      {"the screen at 1.5x", 640, 480, 960, 720},
      {"the screen in a resized window", 640, 480, 932, 699},
      {"the screen below its size", 640, 480, 300, 225},
      {"the field at 2x: whole across, blended down", 320, 200, 1280, 960},
      {"the field at 1x", 320, 200, 640, 480},
      {"the text screen at 2x", 640, 400, 1280, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check(c.fw, c.fh, c.pw, c.ph, kXrgb8888,
          {{0, 0, c.fw, c.fh},
           {0, 0, 1, 1},
           {37, 11, 5, 9},
           {c.fw - 1, 0, 1, c.fh},
           {3, c.fh - 2, c.fw - 3, 2}});
  }
}

TEST(Scaler, PacksEachKindOfPixel) {
  struct Case {
    const char* what;
    PixelFormat format;
  };
  const Case formats[] = {{"XRGB8888", kXrgb8888},
                          {"ARGB8888, opaque", kArgb8888},
                          {"ABGR8888, opaque", kAbgr8888},
                          {"RGB24", kRgb24},
                          {"RGB565", kRgb565}};
  for (const Case& c : formats) {
    SCOPED_TRACE(c.what);
    check(640, 480, 1280, 960, c.format, {{0, 0, 640, 480}, {37, 11, 5, 9}});
    check(320, 200, 1280, 960, c.format, {{0, 0, 320, 200}, {37, 11, 5, 9}});
    check(640, 480, 932, 699, c.format, {{0, 0, 640, 480}, {37, 11, 5, 9}});
  }
}

}  // namespace
