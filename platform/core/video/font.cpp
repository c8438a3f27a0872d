/*
 * Turns font files into glyph tables, and text into line segments or set pixels that go to a sink
 * the caller passes. A stroked font is read and checked in full before it is handed out as a
 * shared const object, so the drawing code indexes the point table without checks of its own.
 * Positions along a text add up in font units and are scaled from the text's start, so rounding
 * errors do not pile up from one character to the next.
 */
#include "core/video/font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/video/font_format.h"
#include "os/file_system.h"

namespace platform {

namespace ff = font_format;

// Glyph i stands for character first + i and owns no points itself: it names a range of the point
// table that the glyphs share, pen-up marks included.
class StrokeFont {
 public:
  struct Point {
    std::int8_t x, y;
  };
  struct Glyph {
    std::int8_t left, right;
    std::uint16_t first, count;
  };

  int first = 0;
  int top = 0, bottom = 0;
  std::vector<Glyph> glyphs;
  std::vector<Point> points;

  const Glyph* glyph(unsigned char c) const {
    const int i = c - first;
    return i >= 0 && i < static_cast<int>(glyphs.size()) ? &glyphs[i] : nullptr;
  }
  // What a character advances the pen by, in font units.
  int advance(unsigned char c) const {
    const Glyph* g = glyph(c);
    if (g == nullptr) g = glyph(' ');
    return g == nullptr ? 0 : g->right - g->left;
  }
};

namespace {

// Scales per size, in twentieths. Sizes 1, 2, 4 and 7 are the ones the screens
// use; their texts were fitted to the bars, buttons and underlines drawn around
// them with Hershey's roman fonts (cap height 21 units, blank 16).
constexpr int kScaleDen = 20;
constexpr std::array<int, 10> kScaleNum = {10, 14, 18, 22, 26, 30, 35, 40, 45, 50};

// Far outside any screen, yet far from overflowing when a segment's
// rasteriser walks it.
constexpr std::int64_t kCoordinateLimit = 1 << 28;

int clamp_coordinate(std::int64_t v) {
  return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// units * num / den rounded to nearest (halves away from minus infinity).
std::int64_t scaled(std::int64_t units, StrokeScale s) {
  // Adding den before dividing by 2 * den gives floor(v + 1/2). Division truncates towards zero,
  // so the negative branch rounds down by hand: -5 units at 10/20 give twice = -80 and -((80 + 39)
  // / 40) = -2.
  const std::int64_t twice = 2 * units * s.num + s.den;
  const std::int64_t d = 2 * std::int64_t{s.den};
  return twice >= 0 ? twice / d : -((-twice + d - 1) / d);
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::int8_t s8(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int8_t>(b[at]);
}

constexpr std::uint8_t kGlyphs8x8[256][8] = {
#include "core/video/font_8x8.inc"
};

}  // namespace

StrokeScale stroke_scale(int size) {
  const int i = std::clamp(size, 1, static_cast<int>(kScaleNum.size())) - 1;
  return {kScaleNum[i], kScaleDen};
}

std::shared_ptr<const StrokeFont> parse_stroke_font(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ff::kHeaderSize) return nullptr;
  if (std::memcmp(bytes.data(), ff::kMagic, sizeof ff::kMagic) != 0) return nullptr;
  if (bytes[4] != ff::kVersion) return nullptr;
  auto font = std::make_shared<StrokeFont>();
  font->first = bytes[5];
  const std::size_t count = bytes[6];
  font->top = s8(bytes, 7);
  font->bottom = s8(bytes, 8);
  const std::size_t point_count = u16(bytes, 10);
  if (count == 0 || font->first + count > 256 || font->top > font->bottom || bytes[9] != 0) {
    return nullptr;
  }
  const std::size_t points_at = ff::kHeaderSize + ff::kGlyphSize * count;
  // The length must match exactly, so trailing bytes are refused as well: 2 glyphs and 5 points
  // take 12 + 12 + 10 = 34 bytes.
  if (bytes.size() != points_at + 2 * point_count) return nullptr;

  font->glyphs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = ff::kHeaderSize + ff::kGlyphSize * i;
    const StrokeFont::Glyph g{s8(bytes, at), s8(bytes, at + 1), u16(bytes, at + 2),
                              u16(bytes, at + 4)};
    if (g.left > g.right || std::size_t{g.first} + g.count > point_count) return nullptr;
    font->glyphs.push_back(g);
  }
  font->points.reserve(point_count);
  for (std::size_t i = 0; i < point_count; ++i) {
    const StrokeFont::Point p{s8(bytes, points_at + 2 * i), s8(bytes, points_at + 2 * i + 1)};
    const bool pen_up = p.x == ff::kPenUp && p.y == ff::kPenUp;
    // An x equal to kPenUp is refused unless y is too, because draw_stroke_text looks at x alone
    // to see whether the next point lifts the pen.
    if (!pen_up && (p.x == ff::kPenUp || p.y < font->top || p.y > font->bottom)) return nullptr;
    font->points.push_back(p);
  }
  return font;
}

std::shared_ptr<const StrokeFont> load_stroke_font(const std::filesystem::path& file) {
  // No font of this format comes near this size; a bigger file is not one.
  constexpr std::size_t kMaxFile = ff::kHeaderSize + ff::kGlyphSize * 256 + 2 * std::size_t{0xFFFF};
  std::vector<std::uint8_t> bytes;
  if (os::read_file(file.string(), kMaxFile, bytes) != 0) return nullptr;
  return parse_stroke_font(bytes);
}

int draw_stroke_text(const StrokeFont& font, int size, int x, int y, std::string_view text,
                     const SegmentSink& segment) {
  const StrokeScale scale = stroke_scale(size);
  const auto at = [&](std::int64_t origin, std::int64_t units) {
    return clamp_coordinate(origin + scaled(units, scale));
  };
  int drawn = 0;
  std::int64_t pen = 0;  // font units from x
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const StrokeFont::Glyph* g = font.glyph(c);
    if (g != nullptr) {
      ++drawn;
      bool down = false;
      int px = 0, py = 0;
      for (std::size_t i = g->first, end = i + g->count; i < end; ++i) {
        const StrokeFont::Point p = font.points[i];
        if (p.x == ff::kPenUp && p.y == ff::kPenUp) {
          down = false;
          continue;
        }
        const int sx = at(x, pen + p.x - g->left), sy = at(y, p.y - font.top);
        // A stroke's first point only sets px and py, unless it is the stroke's sole point, as in
        // a dot: that one is sent as a segment from itself to itself.
        const bool alone = !down && (i + 1 == end || font.points[i + 1].x == ff::kPenUp);
        if (down || alone) segment(down ? px : sx, down ? py : sy, sx, sy);
        px = sx;
        py = sy;
        down = true;
      }
    }
    pen += font.advance(c);
  }
  return drawn;
}

int stroke_text_width(const StrokeFont& font, int size, std::string_view text) {
  std::int64_t pen = 0;
  for (const char ch : text) pen += font.advance(static_cast<unsigned char>(ch));
  // Scaled once after summing, to match where the pen ends in draw_stroke_text: three advances of
  // 5 at size 1 make 15 * 10 / 20 = 7.5, so 8, while rounding each would give 9.
  return clamp_coordinate(scaled(pen, stroke_scale(size)));
}

int stroke_text_height(const StrokeFont& font, int size) {
  // The extra 1 counts both end rows: 21 units at size 1 round from 10.5 to 11, and rows 0 to 11
  // are 12 pixels.
  return static_cast<int>(scaled(font.bottom - font.top, stroke_scale(size))) + 1;
}

void draw_8x8_text(int x, int y, std::string_view text, const PixelSink& pixel) {
  std::int64_t cell_x = x;
  for (const char ch : text) {
    const auto& rows = kGlyphs8x8[static_cast<unsigned char>(ch)];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        // Bit 7 is the leftmost column. Clear bits send nothing, so what lies behind the text
        // stays.
        if (rows[row] & (0x80 >> col)) {
          pixel(clamp_coordinate(cell_x + col), clamp_coordinate(std::int64_t{y} + row));
        }
      }
    }
    cell_x += 8;
  }
}

}  // namespace platform
