// A recording read from its file, or what is wrong with it in words that
// follow the file's name in a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace platform::sessions {

// Far more than a day of play: a larger file is not one of ours.
inline constexpr std::size_t kLargest = 64u << 20;
// What follows the name of a file larger than that.
inline constexpr const char* kTooLarge = "is too large to be a recording";

struct Loaded {
  std::optional<record::Recording> recording;
  std::vector<std::uint8_t> bytes;  // the file as it was read
  std::string error;                // when there is no recording: "is a folder, not a recording"
};
Loaded load(const std::string& path);

}  // namespace platform::sessions
