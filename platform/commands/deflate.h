// Raw DEFLATE, as the share link carries a recording (sessions/link.h),
// through zlib.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::commands {

// None when the compressor fails.
std::optional<std::string> deflate_raw(std::span<const std::uint8_t> bytes);

}  // namespace platform::commands
