// The picture digest (record/digest.h): a multiply-and-rotate hash over the
// changed pixels, four words at a time, fast enough to run on every frame.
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

std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;  // little-endian: the machines the programs run on
}

std::uint64_t mix_bytes(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  // Four lanes side by side while 32 bytes remain, so that their multiplies
  // overlap; then the lanes into the hash, the words left, and the tail.
  if (n >= 32) {
    std::uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    for (; n >= 32; p += 32, n -= 32)
      for (int i = 0; i < 4; ++i) lane[i] = mix(lane[i], word_at(p + 8 * i));
    for (const std::uint64_t l : lane) h = mix(h, l);
  }
  for (; n >= 8; p += 8, n -= 8) h = mix(h, word_at(p));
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
