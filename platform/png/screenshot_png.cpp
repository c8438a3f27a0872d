// The screenshot's PNG (png/screenshot_png.h): the still's colours gathered into a
// palette, then encoded.
#include "png/screenshot_png.h"

#include <unordered_map>

#include "png/png_file.h"

namespace platform {

namespace {

// The picture's colours in the order they first appear, and each pixel's
// index among them; false beyond 256 colours, which no monitor shows.
bool to_palette(const Frame& f, std::vector<Rgb>& palette, std::vector<std::uint8_t>& indices) {
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  indices.resize(f.rgb.size() / 3);
  // Pictures run in long spans of one colour: the last one is looked up once.
  std::uint32_t last = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t* p = &f.rgb[i * 3];
    const std::uint32_t key = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    if (key == last) {
      indices[i] = last_index;
      continue;
    }
    auto [at, added] = index.try_emplace(key, static_cast<std::uint8_t>(palette.size()));
    if (added) {
      if (palette.size() == 256) return false;
      palette.push_back({p[0], p[1], p[2]});
    }
    indices[i] = last_index = at->second;
    last = key;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> still_png(const picture::Still& still) {
  const Frame& f = still.frame;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indices;
  if (to_palette(f, palette, indices))
    return png_bytes({f.width, f.height, 1, indices.data(), palette, still.pixel});
  return png_bytes({f.width, f.height, 3, f.rgb.data(), {}, still.pixel});
}

std::vector<std::uint8_t> screenshot_png(const Machine& m) { return still_png(picture::still(m)); }

}  // namespace platform
