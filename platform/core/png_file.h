// PNG files of 8-bit RGB or RGBA rows, through libpng: screenshots of frames and
// the desktop icons.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// Writes width x height pixels of 3 (RGB) or 4 (RGBA) bytes each, row after row.
// False when the file cannot be written.
bool write_png_file(const std::filesystem::path& file, int width, int height, int channels,
                    const std::uint8_t* pixels);

}  // namespace platform
