// Any bytes as a stroked-font file: the loader must refuse or accept without
// reading out of bounds, and an accepted font must draw inside its own metrics.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/video/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto font = platform::parse_stroke_font(std::span(data, size));
  if (font == nullptr) return 0;
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  for (const int size_ : {1, 4, 7}) {
    const int height = platform::stroke_text_height(*font, size_);
    const int chars = platform::draw_stroke_text(
        *font, size_, 10, 20, every, [&](int x1, int y1, int x2, int y2) {
          // Hershey glyphs may reach a little past their bounds, never far.
          if (y1 < 20 || y2 < 20 || y1 >= 20 + height || y2 >= 20 + height) std::abort();
          if (x1 < -1000 || x2 < -1000 || x1 > 200000 || x2 > 200000) std::abort();
        });
    if (chars < 1 || chars > 256) std::abort();
    if (platform::stroke_text_width(*font, size_, every) < 0) std::abort();
  }
  return 0;
}
