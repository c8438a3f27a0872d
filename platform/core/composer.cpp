// The frame composer: the current display's indexed framebuffer through its
// palette into RGB, and the mouse pointer on top when the driver shows it; in
// text mode the text screen (compose_text.cpp). The pointer is never drawn into
// a framebuffer.
#include <array>

#include "core/machine.h"
#include "core/png_file.h"

namespace platform {

namespace {

// The pointer: an arrow, 'X' black outline, 'o' white inside, hot spot at (0, 0).
constexpr const char* kArrow[] = {
    "X",        "XX",       "XoX",       "XooX",       "XoooX",      "XooooX",
    "XoooooX",  "XooooooX", "XoooooooX", "XooooooooX", "XoooooXXXX", "XooXooX",
    "XoX XooX", "XX  XooX", "X    XooX", "     XooX",  "      XX",
};

void put(Frame& f, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
  auto* p = &f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// One flat pass through a colour table made once per frame: composing runs at
// every presented frame, in the checked build too.
template <std::size_t N>
Frame from_bitmap(const Bitmap& b, const std::array<Rgb, N>& colours) {
  static_assert((N & (N - 1)) == 0, "the table is indexed by masking");
  Frame f{b.width(), b.height(), {}};
  const std::vector<std::uint8_t>& src = b.data();
  f.rgb.resize(src.size() * 3);
  std::uint8_t* out = f.rgb.data();
  for (const std::uint8_t index : src) {
    const Rgb c = colours[index & (N - 1)];
    *out++ = c.r;
    *out++ = c.g;
    *out++ = c.b;
  }
  return f;
}

void draw_pointer(Frame& f, int px, int py) {
  int row = 0;
  for (const char* line : kArrow) {
    for (int col = 0; line[col] != '\0'; ++col) {
      if (line[col] == 'X') put(f, px + col, py + row, {0, 0, 0});
      if (line[col] == 'o') put(f, px + col, py + row, {255, 255, 255});
    }
    ++row;
  }
}

}  // namespace

Frame Machine::compose() const {
  switch (monitor_) {
    case Monitor::graphics: {
      std::array<Rgb, 16> shown{};
      for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = screen.shown(static_cast<std::uint8_t>(i));
      Frame f = from_bitmap(screen.pixels(), shown);
      if (mouse.visible()) draw_pointer(f, mouse.x(), mouse.y());
      return f;
    }
    case Monitor::field: {
      return from_bitmap(field.pixels(), field.palette());
    }
    case Monitor::text:
      break;
  }
  return compose_text(text.cells());
}

std::uint32_t Frame::pixel(int x, int y) const {
  const auto* p = &rgb.at(static_cast<std::size_t>((y * width + x) * 3));
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

bool Frame::write_png(const std::filesystem::path& file) const {
  return write_png_file(file, width, height, 3, rgb.data());
}

}  // namespace platform
