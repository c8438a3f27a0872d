// A recording read from its file for one of the commands, or the one line
// that names the file and says what is wrong with it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/recording.h"

namespace platform::sessions {

struct Loaded {
  std::optional<record::Recording> recording;
  std::vector<std::uint8_t> bytes;  // the file as it was read
  std::string error;
};
// program: the program whose recording it must be.
Loaded load(const std::filesystem::path& file, const std::string& program);

}  // namespace platform::sessions
