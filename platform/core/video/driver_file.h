// egavga.bgi: the display-driver file, in a small format of the project's own:
// a magic, a version, and the palettes the driver drives.
//
// Layout, all numbers little-endian:
//   0  8  magic "TRTLDRV" 0x1A
//   8  2  version (1)
//  10  2  number of palettes, 1..16
//  12  4  length of the whole file
//  16  4  CRC-32 of every byte from offset 20 to the end
//  20     the palette directory: per palette, the number of colours (2 bytes,
//         1..256) and the offset of its colours (4 bytes)
//         then the colours, 3 bytes (red, green, blue) each
// The graphics screen takes the first palette of 16 colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/video/bitmap.h"

namespace platform {

struct DriverInfo {
  std::array<Rgb, 16> palette{};  // the 16-colour palette of the graphics screen
};

// A driver larger than this does not fit the memory it is loaded into.
inline constexpr std::size_t kMaxDriverBytes = 64 * 1024;

// The file's bytes as the build writes them.
std::vector<std::uint8_t> make_driver_file();
// The checksum the file keeps of everything after its header (CRC-32).
std::uint32_t driver_file_checksum(std::span<const std::uint8_t> body);
// nullopt when the bytes are not a driver file of this format.
std::optional<DriverInfo> parse_driver_file(std::span<const std::uint8_t> bytes);

}  // namespace platform
