// PNG images through libpng, in memory or as files: rows of 8-bit RGB or RGBA
// (the desktop icons, the tests' pictures) or of palette indices (the
// screenshots), with the shape of their pixels where it is not square.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/display.h"
#include "platform/types.h"

namespace platform {

// What a PNG is made of: width x height pixels, row after row, of 3 (RGB) or 4
// (RGBA) bytes each, or of 1 byte, an index into the palette (at most 256
// colours; 16 or fewer are written 4 bits a pixel).
struct PngImage {
  int width = 0, height = 0;
  int channels = 3;
  const std::uint8_t* pixels = nullptr;
  std::span<const Rgb> palette{};
  // Written as the image's pHYs chunk (an aspect, no unit) unless square.
  display::PixelShape pixel{};
};

// The PNG's bytes; empty when the image cannot be a PNG.
std::vector<std::uint8_t> png_bytes(const PngImage& image);

// Writes width x height pixels of 3 (RGB) or 4 (RGBA) bytes each, row after row.
// False when the file cannot be written.
bool write_png_file(const std::filesystem::path& file, int width, int height, int channels,
                    const std::uint8_t* pixels);
inline bool write_png_file(const std::filesystem::path& file, const Frame& frame) {
  return write_png_file(file, frame.width, frame.height, 3, frame.rgb.data());
}

}  // namespace platform
