// The layout of the stroked-font files (lcom.chr, trip.chr), shared by the font
// compiler that writes them and the loader that reads them. All numbers are
// little-endian.
//
//   offset  size  field
//   0       4     magic "TSFN"
//   4       1     version (1)
//   5       1     first character code
//   6       1     number of glyphs, at least 1; first + count <= 256
//   7       1     top: the highest point of any glyph (signed, y grows down)
//   8       1     bottom: the lowest point of any glyph (signed), top <= bottom
//   9       1     reserved, 0
//   10      2     number of points P
//   12      6*n   glyphs: left bound, right bound (signed), first point, points
//   ...     2*P   points: x, y (signed); kPenUp, kPenUp lifts the pen
//
// The file ends right after the points. Every glyph's points lie inside the
// point table, and every point's y lies within top..bottom.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::font_format {

inline constexpr char kMagic[4] = {'T', 'S', 'F', 'N'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kGlyphSize = 6;
inline constexpr std::int8_t kPenUp = -128;

}  // namespace platform::font_format
