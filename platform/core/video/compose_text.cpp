// The text screen composed as the VGA draws it: 80x25 cells of 8x16 glyphs.
// The monitor stretches the 400 lines over the same 4:3 picture as the 480 of
// the graphics screen, as a VGA monitor does, so the frame keeps its 640x400.
#include <cstdint>

#include "core/video/colours.h"
#include "core/video/text_screen.h"

namespace platform {

namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;
// The VGA's cursor in a 16-line cell: an underline on lines 13 and 14.
constexpr int kCursorTop = 13, kCursorBottom = 14;

constexpr std::uint8_t kGlyphs8x16[256][kCellHeight] = {
#include "core/video/font_8x16.inc"
};

void put(std::uint8_t* p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

}  // namespace

static_assert(TextCells::kColumns * kCellWidth == kTextFrameWidth &&
              TextCells::kRows * kCellHeight == kTextFrameHeight);

void compose_text(const TextCells& cells, std::uint8_t* out) {
  for (int row = 0; row < TextCells::kRows; ++row) {
    for (int col = 0; col < TextCells::kColumns; ++col) {
      const std::uint8_t attr = cells.attr_at(col, row);
      const Rgb fg = kStandardColours[attr & 0x0F];
      const Rgb bg = kStandardColours[(attr >> 4) & 0x07];
      const std::uint8_t* glyph = kGlyphs8x16[cells.char_at(col, row)];
      const bool cursor = col == cells.cursor_x && row == cells.cursor_y;
      for (int line = 0; line < kCellHeight; ++line) {
        const bool underline = cursor && line >= kCursorTop && line <= kCursorBottom;
        const unsigned bits = underline ? 0xFFu : glyph[line];
        std::uint8_t* p = &out[static_cast<std::size_t>(
            ((row * kCellHeight + line) * kTextFrameWidth + col * kCellWidth) * 3)];
        for (int x = 0; x < kCellWidth; ++x, p += 3)
          put(p, (bits & (0x80u >> x)) != 0 ? fg : bg);
      }
    }
  }
}

}  // namespace platform
