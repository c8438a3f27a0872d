// Fonts: the stroked fonts of the .chr files (a compact format of the project's
// own, compiled at build time from the Hershey fonts) and the built-in 8x8 font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace platform {

class StrokeFont;  // defined in font.cpp

// Parses a font file; nullptr when it is damaged in any way (every count and
// offset is checked).
std::shared_ptr<const StrokeFont> parse_stroke_font(std::span<const std::uint8_t> bytes);
// Reads and parses; nullptr when missing, unreadable or damaged.
std::shared_ptr<const StrokeFont> load_stroke_font(const std::filesystem::path& file);

// A segment of a stroke, in screen coordinates.
using SegmentSink = std::function<void(int x1, int y1, int x2, int y2)>;
using PixelSink = std::function<void(int x, int y)>;

// Font units to pixels at a text size: multiply by num, divide by den. Sizes
// below 1 draw as 1, above 10 as 10; a larger size is never smaller.
struct StrokeScale {
  int num, den;
};
StrokeScale stroke_scale(int size);

// Draws text with its top-left corner at (x, y) at the given size (1, 2, 4, 7
// are used; larger is bigger) as one-pixel line segments; the top is the
// highest point of any glyph of the font. A character the font lacks draws
// nothing and advances like a blank. Returns the number of characters drawn
// (the font's own, blanks included).
int draw_stroke_text(const StrokeFont& font, int size, int x, int y, std::string_view text,
                     const SegmentSink& segment);
// Width (the advance of the whole text) and height (top of the highest glyph to
// bottom of the lowest) in pixels at a size.
int stroke_text_width(const StrokeFont& font, int size, std::string_view text);
int stroke_text_height(const StrokeFont& font, int size);

// The 8x8 font at size 1: each character an 8x8 cell from (x, y), code page 437.
void draw_8x8_text(int x, int y, std::string_view text, const PixelSink& pixel);

}  // namespace platform
