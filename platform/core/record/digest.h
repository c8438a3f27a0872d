// The picture digest of a recording: a hash chained over every frame
// composed, made of the frame's emulated time, its changed rectangles and
// their pixels. A kept frame is updated in place from the same start, so the
// chain of its changes stands for the whole pictures, and costs only what
// changed.
#pragma once

#include <cstdint>
#include <span>

namespace platform {
class KeptFrame;
}

namespace platform::record {

inline constexpr std::uint64_t kDigestSeed = 0x7475'7274'6c65'7321ULL;

// The chain after one more frame composed at at_ns (from the start).
std::uint64_t chain(std::uint64_t hash, std::int64_t at_ns, const KeptFrame& kept);
// A plain hash of bytes (the file's check).
std::uint64_t hash_bytes(std::uint64_t hash, std::span<const std::uint8_t> bytes);
// The checkpoint kept of a chain's state.
inline std::uint32_t checkpoint(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace platform::record
