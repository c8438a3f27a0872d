// PNG files of 8-bit RGB or RGBA rows, through libpng: screenshots of frames and
// the desktop icons.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/types.h"

namespace platform {

// Writes width x height pixels of 3 (RGB) or 4 (RGBA) bytes each, row after row.
// False when the file cannot be written.
bool write_png_file(const std::filesystem::path& file, int width, int height, int channels,
                    const std::uint8_t* pixels);
inline bool write_png_file(const std::filesystem::path& file, const Frame& frame) {
  return write_png_file(file, frame.width, frame.height, 3, frame.rgb.data());
}

}  // namespace platform
