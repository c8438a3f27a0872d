// egavga.bgi: the display-driver file, in a small format of the project's own:
// a magic, a version, and the palettes the driver drives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/bitmap.h"

namespace platform {

struct DriverInfo {
  std::array<Rgb, 16> palette{};  // the 16-colour palette of the graphics screen
};

// The file's bytes as the build writes them.
std::vector<std::uint8_t> make_driver_file();
// nullopt when the bytes are not a driver file of this format.
std::optional<DriverInfo> parse_driver_file(std::span<const std::uint8_t> bytes);

}  // namespace platform
