/*
 * Draws lines, bars, polygons, pixels and text into a bitmap of colour numbers, using the colours,
 * fill, line width and font set last, and returns what each drawing costs, counted in pixels
 * written. A pixel written twice by one call counts twice. A successful open() loads the palette
 * and puts the drawing state back to its defaults. Filled shapes go through fill_span, outlines
 * and stroked text through draw_line, and both clip to the screen. The palette comes in only when
 * shown() is asked for a colour.
 */
#include "core/video/graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/video/driver_file.h"
#include "core/video/raster.h"
#include "os/file_system.h"
#include "platform/screen.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTextSize = 10;

// Keeps the low four bits, so 16 becomes 0 and -1 becomes 15, and the result fits the 16-entry
// palette.
std::uint8_t colour_of(int c) { return static_cast<std::uint8_t>(c & 15); }

// The file of a stroked font, nullptr for a font number that has none.
const char* font_file(int font) {
  switch (font) {
    case TRIPLEXFONT:
      return "trip.chr";
    case 8:
      return "lcom.chr";
    default:
      return nullptr;
  }
}

// Reads the driver file; GROK and the palette, or why it cannot be used.
std::int16_t load_driver(const fs::path& file, DriverInfo& info) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // A missing file may set ec as well, so not_found is tested first; otherwise it would be
  // reported as an invalid driver.
  if (st.type() == fs::file_type::not_found) return GRFILENOTFOUND;
  if (ec || !fs::is_regular_file(st)) return GRINVALIDDRIVER;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return GRINVALIDDRIVER;
  if (size > kMaxDriverBytes) return GRNOLOADMEM;

  std::vector<std::uint8_t> bytes;
  if (os::read_file(file.string(), kMaxDriverBytes, bytes) != 0) return GRINVALIDDRIVER;
  const auto parsed = parse_driver_file(bytes);
  if (!parsed) return GRINVALIDDRIVER;
  info = *parsed;
  return GROK;
}

}  // namespace

GraphicsScreen::GraphicsScreen() = default;

std::int16_t GraphicsScreen::open(const fs::path& dir, bool display) {
  // Closing first means a failed open leaves the screen closed even if it was open before; the
  // other state changes only once the driver has loaded.
  close();
  if (!display) return GRNOTDETECTED;
  DriverInfo info;
  if (const std::int16_t result = load_driver(dir / "egavga.bgi", info); result != GROK)
    return result;

  open_ = true;
  dir_ = dir;
  palette_ = info.palette;
  pixels_.fill(0);
  color_ = WHITE;
  bk_color_ = BLACK;
  fill_pattern_ = SOLIDFILL;
  fill_color_ = WHITE;
  line_thickness_ = NORMWIDTH;
  font_ = DEFAULTFONT;
  size_ = 1;
  fonts_.fill(std::nullopt);
  return GROK;
}

void GraphicsScreen::close() { open_ = false; }

DrawCost GraphicsScreen::clear() {
  pixels_.fill(0);
  return {static_cast<long>(kWidth) * kHeight};
}

void GraphicsScreen::set_bk_color(int c) { bk_color_ = colour_of(c); }

void GraphicsScreen::set_color(int c) { color_ = colour_of(c); }

void GraphicsScreen::set_fill_style(int pattern, int c) {
  if (pattern != EMPTYFILL && pattern != SOLIDFILL && pattern != LINEFILL) return;
  fill_pattern_ = pattern;
  fill_color_ = colour_of(c);
}

void GraphicsScreen::set_line_style(int /*style*/, unsigned /*pattern*/, int thickness) {
  if (thickness == NORMWIDTH || thickness == THICKWIDTH) line_thickness_ = thickness;
}

void GraphicsScreen::set_text_style(int font, int /*direction*/, int size) {
  // The 8x8 font is set first, so each early return below leaves a font that out_text can draw
  // with.
  font_ = DEFAULTFONT;
  size_ = 1;
  const char* file = font_file(font);
  if (file == nullptr) return;
  auto& slot = fonts_[static_cast<std::size_t>(font)];
  // An empty slot means not tried yet, one holding nullptr means the load failed, so a bad file is
  // not read again until the next open().
  if (!slot) slot = load_stroke_font(dir_ / file);
  if (*slot == nullptr) return;
  font_ = font;
  size_ = std::clamp(size, 1, kMaxTextSize);
}

std::uint8_t GraphicsScreen::fill_at(int /*x*/, int y) const {
  switch (fill_pattern_) {
    case SOLIDFILL:
      return static_cast<std::uint8_t>(fill_color_);
    case LINEFILL:
      // Stripes follow the screen rows, not the shape: rows 4 and 5 take the fill colour, 6 and 7
      // colour 0.
      return y % 4 < 2 ? static_cast<std::uint8_t>(fill_color_) : 0;
    default:
      return 0;
  }
}

long GraphicsScreen::fill_span(int y, long x1, long x2) {
  if (y < 0 || y >= kHeight) return 0;
  x1 = std::max(x1, 0L);
  x2 = std::min(x2, static_cast<long>(kWidth - 1));
  const std::uint8_t c = fill_at(0, y);
  for (long x = x1; x <= x2; ++x) pixels_.set(static_cast<int>(x), y, c);
  return x2 >= x1 ? x2 - x1 + 1 : 0;
}

long GraphicsScreen::draw_line(int x1, int y1, int x2, int y2, int width) {
  const auto c = static_cast<std::uint8_t>(color_);
  // A thick line is the thin one widened across its minor axis.
  const bool x_major = std::abs(x2 - x1) >= std::abs(y2 - y1);
  const int reach = width == THICKWIDTH ? 1 : 0;
  long written = 0;
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) {
    for (int d = -reach; d <= reach; ++d)
      written += x_major ? pixels_.plot(x, y + d, c) : pixels_.plot(x + d, y, c);
  });
  return written;
}

DrawCost GraphicsScreen::bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  long written = 0;
  for (int y = std::max(y1, 0); y <= std::min(y2, kHeight - 1); ++y)
    written += fill_span(y, x1, x2);
  return {written};
}

DrawCost GraphicsScreen::line(int x1, int y1, int x2, int y2) {
  return {draw_line(x1, y1, x2, y2, line_thickness_)};
}

DrawCost GraphicsScreen::fill_poly(int count, const PointType* points) {
  if (count <= 0 || points == nullptr) return {};
  const std::span<const PointType> pts(points, static_cast<std::size_t>(count));
  const auto next = [&](std::size_t i) { return pts[(i + 1) % pts.size()]; };
  long written = 0;

  // Even-odd scanlines through the pixel centres; an edge covers the rows from
  // its upper end up to, not including, its lower end, so a vertex between two
  // edges counts once.
  int top = pts[0].y, bottom = pts[0].y;
  for (const PointType& p : pts) {
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  std::vector<double> xs;
  for (int y = std::max(top, 0); y <= std::min(bottom, kHeight - 1); ++y) {
    xs.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const PointType a = pts[i], b = next(i);
      // Horizontal edges are skipped, as the division below would be by zero. For the triangle (0,
      // 0), (10, 0), (0, 10), row 4 meets the slanted edge at 10 + 4 * -10 / 10 = 6 and the
      // upright one at 0.
      if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
      xs.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    // Rounding inwards keeps to pixel centres inside: crossings 2.3 and 5.7 fill 3 to 5, and 2.3
    // and 2.7 fill nothing.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      written += fill_span(y, static_cast<long>(std::ceil(xs[i])),
                           static_cast<long>(std::floor(xs[i + 1])));
  }
  // The pixels on the edges belong to the inside too (the scanlines leave out
  // the bottom row and the right ends), so the outline closes on the fill.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const PointType a = pts[i], b = next(i);
    for_each_line_point<int>(a.x, a.y, b.x, b.y, [&](int x, int y) { written += fill_pixel(x, y); });
  }
  // The outline needs its own loop after the fill is complete, or a later edge's fill pixels would
  // overwrite the outline where edges meet.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const PointType a = pts[i], b = next(i);
    written += draw_line(a.x, a.y, b.x, b.y, line_thickness_);
  }
  return {written};
}

DrawCost GraphicsScreen::put_pixel(int x, int y, int c) {
  return {pixels_.plot(x, y, colour_of(c)) ? 1L : 0L};
}

DrawCost GraphicsScreen::out_text(int x, int y, std::string_view text) {
  long written = 0;
  if (font_ != DEFAULTFONT) {
    // font_ names a stroked font only after set_text_style has found one in its slot, and open()
    // resets both together, so the slot holds a font here.
    const StrokeFont& font = **fonts_[static_cast<std::size_t>(font_)];
    const int chars = draw_stroke_text(
        font, size_, x, y, text,
        [&](int ax, int ay, int bx, int by) { written += draw_line(ax, ay, bx, by, NORMWIDTH); });
    return {written, chars, size_};
  }
  const auto c = static_cast<std::uint8_t>(color_);
  draw_8x8_text(x, y, text, [&](int px, int py) { written += pixels_.plot(px, py, c); });
  return {written};
}

Rgb GraphicsScreen::shown(std::uint8_t index) const {
  // Index 0 shows the background colour, so set_bk_color recolours pixels already drawn without
  // writing them.
  return palette_[index == 0 ? static_cast<std::size_t>(bk_color_) : (index & 15u)];
}

}  // namespace platform
