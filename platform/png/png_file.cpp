// PNG images encoded with libpng into memory, and written to files from there.
#include "png/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

// An image is checked, its header chunks are set, and its rows pass one at a time through libpng,
// whose output callback gathers the bytes in a vector. The file writer encodes into memory first
// and opens the file only afterwards, so an image that fails the check or the encoding does not
// touch an existing file. The order is libpng's: header, info, rows, end.
bool valid(const PngImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return false;
  if (image.channels == 1) return !image.palette.empty() && image.palette.size() <= 256;
  return image.channels == 3 || image.channels == 4;
}

// libpng delivers its output in pieces, so each is added at the end; the io pointer is the vector
// png_bytes registered.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void set_header(png_structp png, png_infop info, const PngImage& image) {
  const auto w = static_cast<png_uint_32>(image.width), h = static_cast<png_uint_32>(image.height);
  if (image.channels == 1) {
    // The depth must hold the highest index: 16 colours need 0 to 15, which fit 4 bits, while a
    // 17th takes the image to 8.
    const bool nibbles = image.palette.size() <= 16;
    png_set_IHDR(png, info, w, h, nibbles ? 4 : 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const Rgb& c : image.palette) colours.push_back({c.r, c.g, c.b});
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  } else {
    png_set_IHDR(png, info, w, h, 8,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  // pHYs counts pixels per unit: the wider pixel is the one with fewer.
  if (image.pixel != display::PixelShape{})
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.pixel.height),
                 static_cast<png_uint_32>(image.pixel.width), PNG_RESOLUTION_UNKNOWN);
}

}  // namespace

std::vector<std::uint8_t> png_bytes(const PngImage& image) {
  std::vector<std::uint8_t> out;
  if (!valid(image)) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a nonzero value, so this stands before the calls that
  // write. Partial output is dropped, as callers take empty to mean failure.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, append, nullptr);
  set_header(png, info, image);
  png_write_info(png, info);
  // One byte an index in, packed to 4 bits where the palette is that small.
  if (image.channels == 1) png_set_packing(png);
  // Rows follow each other without padding: at 640 RGB pixels a row takes 1920 bytes, and row 2
  // starts at byte 3840.
  const auto row_bytes = static_cast<std::size_t>(image.width * image.channels);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool write_png_file(const std::filesystem::path& file, int width, int height, int channels,
                    const std::uint8_t* pixels) {
  const std::vector<std::uint8_t> bytes =
      png_bytes({width, height, channels, pixels, {}, display::PixelShape{}});
  // One channel means palette indices, and this function has no palette to give them.
  if (bytes.empty() || channels == 1) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  // A short write still reaches the close below, which comes first in its condition; release()
  // there keeps the file from being closed twice.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
  // A write error shows up only when the buffered file is closed.
  return std::fclose(out.release()) == 0 && written;
}

}  // namespace platform
