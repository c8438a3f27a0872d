#include "scaler.h"

#include <cstddef>
#include <cstring>

namespace platform::window {

namespace {

// The format's fields as values of their own, so that they stay in registers
// while a row is written through a byte pointer that might alias them.
struct Packer {
  explicit Packer(const PixelFormat& f)
      : r_loss(f.r_loss),
        g_loss(f.g_loss),
        b_loss(f.b_loss),
        r_shift(f.r_shift),
        g_shift(f.g_shift),
        b_shift(f.b_shift),
        alpha(f.alpha) {}
  std::uint32_t operator()(int r, int g, int b) const {
    return (static_cast<std::uint32_t>(r >> r_loss) << r_shift) |
           (static_cast<std::uint32_t>(g >> g_loss) << g_shift) |
           (static_cast<std::uint32_t>(b >> b_loss) << b_shift) | alpha;
  }
  int r_loss, g_loss, b_loss, r_shift, g_shift, b_shift;
  std::uint32_t alpha;
};

// The pixel nearly every X server's window has, 8 bits a channel in the
// order ARGB: its shifts known here, the packing takes no shift by a register.
struct ArgbPacker {
  static bool fits(const PixelFormat& f) {
    return f.bytes == 4 && f.r_loss == 0 && f.g_loss == 0 && f.b_loss == 0 && f.r_shift == 16 &&
           f.g_shift == 8 && f.b_shift == 0;
  }
  std::uint32_t operator()(int r, int g, int b) const {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b) | alpha;
  }
  std::uint32_t alpha;
};

template <int Bytes>
std::uint8_t* put(std::uint8_t* out, std::uint32_t v) {
  std::memcpy(out, &v, Bytes);  // little-endian: the low bytes
  return out + Bytes;
}

// A picture row at a whole multiple across: frame pixels from to end of one
// row (ra), blended towards the row below (rb) by wy where the rows blend,
// each written n times.
template <int Bytes, bool Blend, class Pack>
void multiple_row(std::uint8_t* out, const std::uint8_t* ra, const std::uint8_t* rb, int wy,
                  int from, int end, int n, Pack pack) {
  for (int p = from; p < end; ++p) {
    const std::uint8_t* a = ra + static_cast<std::ptrdiff_t>(p) * 3;
    std::uint32_t v;
    if constexpr (Blend) {
      const std::uint8_t* b = rb + static_cast<std::ptrdiff_t>(p) * 3;
      v = pack(display::blend(a[0], b[0], wy), display::blend(a[1], b[1], wy),
               display::blend(a[2], b[2], wy));
    } else {
      v = pack(a[0], a[1], a[2]);
    }
    if (n == 2) {
      out = put<Bytes>(put<Bytes>(out, v), v);
    } else {
      for (int k = 0; k < n; ++k) out = put<Bytes>(out, v);
    }
  }
}

// A picture row at a fractional scale across: each pixel i from x0 to x1
// blends two frame pixels of each of the two rows.
template <int Bytes, class Pack>
void blended_row(std::uint8_t* out, const std::uint8_t* ra, const std::uint8_t* rb, int wy, int x0,
                 int x1, const display::ScaleAxis& xs, Pack pack) {
  const int* as = xs.a.data();
  const int* bs = xs.b.data();
  const int* ws = xs.w.data();
  for (int i = x0; i <= x1; ++i) {
    const int xa = as[i] * 3, xb = bs[i] * 3, wx = ws[i];
    int c[3];
    for (int ch = 0; ch < 3; ++ch)
      c[ch] = display::blend(display::blend(ra[xa + ch], ra[xb + ch], wx),
                             display::blend(rb[xa + ch], rb[xb + ch], wx), wy);
    out = put<Bytes>(out, pack(c[0], c[1], c[2]));
  }
}

template <int Bytes, class Pack>
void row(std::uint8_t* out, const std::uint8_t* ra, const std::uint8_t* rb, int wy,
         const FrameRect& part, int x0, int x1, int multiple, const display::ScaleAxis& xs,
         Pack pack) {
  if (multiple == 0) return blended_row<Bytes>(out, ra, rb, wy, x0, x1, xs, pack);
  if (wy == 0)
    return multiple_row<Bytes, false>(out, ra, rb, wy, part.x, part.x + part.w, multiple, pack);
  multiple_row<Bytes, true>(out, ra, rb, wy, part.x, part.x + part.w, multiple, pack);
}

}  // namespace

void Scaler::build(int from_width, int from_height, int to_width, int to_height) {
  x_.build(from_width, to_width);
  y_.build(from_height, to_height);
  // A whole multiple blows each pixel up alone (display.cpp): picture pixel
  // j is frame pixel j / n, unblended.
  x_multiple_ = from_width > 0 && to_width >= from_width && to_width % from_width == 0
                    ? to_width / from_width
                    : 0;
}

Drawn Scaler::scale(const Frame& from, const FrameRect& part, const Target& to) const {
  const auto at = [](const std::vector<int>& v, int i) { return v[static_cast<std::size_t>(i)]; };
  const int x0 = at(x_.first, part.x), x1 = at(x_.last, part.x + part.w - 1);
  const int y0 = at(y_.first, part.y), y1 = at(y_.last, part.y + part.h - 1);
  if (x1 < x0 || y1 < y0) return {};
  const Packer pack(to.format);
  const bool argb = ArgbPacker::fits(to.format);
  const int bytes = to.format.bytes;
  const auto row_bytes = static_cast<std::size_t>((x1 - x0 + 1) * bytes);
  const auto row_of = [&](int y) {
    return &from.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) * 3];
  };
  for (int j = y0; j <= y1; ++j) {
    std::uint8_t* out = to.pixels + static_cast<std::ptrdiff_t>(to.y + j) * to.pitch +
                        static_cast<std::ptrdiff_t>(to.x + x0) * bytes;
    const int a = at(y_.a, j), b = at(y_.b, j), wy = at(y_.w, j);
    // A picture row made of the same frame rows as the one above it is a copy.
    if (j > y0 && a == at(y_.a, j - 1) && b == at(y_.b, j - 1) && wy == at(y_.w, j - 1)) {
      std::memcpy(out, out - to.pitch, row_bytes);
      continue;
    }
    const std::uint8_t* ra = row_of(a);
    const std::uint8_t* rb = row_of(b);
    switch (argb ? 0 : bytes) {
      case 0:
        row<4>(out, ra, rb, wy, part, x0, x1, x_multiple_, x_, ArgbPacker{to.format.alpha});
        break;
      case 4:
        row<4>(out, ra, rb, wy, part, x0, x1, x_multiple_, x_, pack);
        break;
      case 3:
        row<3>(out, ra, rb, wy, part, x0, x1, x_multiple_, x_, pack);
        break;
      default:
        row<2>(out, ra, rb, wy, part, x0, x1, x_multiple_, x_, pack);
        break;
    }
  }
  return {to.x + x0, to.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace platform::window
