// The picture digest (record/digest.h): a word-at-a-time multiply-and-rotate
// hash over the changed pixels, fast enough to run on every presented frame.
#include "core/record/digest.h"

#include <bit>
#include <cstring>

#include "core/video/composer.h"

namespace platform::record {

namespace {

constexpr std::uint64_t kMul = 0x9E37'79B9'7F4A'7C15ULL;

std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kMul;
  return std::rotl(h, 31);
}

std::uint64_t mix_bytes(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix(h, w);
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = n;  // the tail's length keeps "ab" and "ab\0" apart
  for (std::size_t i = 0; i < n; ++i) tail = tail << 8 | p[i];
  return mix(h, tail);
}

}  // namespace

std::uint64_t chain(std::uint64_t hash, std::int64_t at_ns, const KeptFrame& kept) {
  const Frame& f = kept.frame();
  std::uint64_t h = mix(hash, static_cast<std::uint64_t>(at_ns));
  h = mix(h, static_cast<std::uint64_t>(f.width) << 32 | static_cast<std::uint32_t>(f.height));
  for (const FrameRect& r : kept.changed()) {
    h = mix(h, static_cast<std::uint64_t>(r.x) << 48 ^ static_cast<std::uint64_t>(r.y) << 32 ^
                   static_cast<std::uint64_t>(r.w) << 16 ^ static_cast<std::uint64_t>(r.h));
    for (int y = r.y; y < r.y + r.h; ++y)
      h = mix_bytes(h, &f.rgb[static_cast<std::size_t>((y * f.width + r.x) * 3)],
                    static_cast<std::size_t>(r.w) * 3);
  }
  // The end of the frame's list, so that rectangles cannot shift between frames.
  return mix(h, kept.changed().size());
}

std::uint64_t hash_bytes(std::uint64_t hash, std::span<const std::uint8_t> bytes) {
  return mix_bytes(hash, bytes.data(), bytes.size());
}

}  // namespace platform::record
