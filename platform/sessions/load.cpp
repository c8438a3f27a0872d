// Reading a recording's file for a command (load.h).
#include "load.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform::sessions {

namespace {
// Far more than a day of play: a larger file is not one of ours.
constexpr std::uintmax_t kLargest = 64u << 20;
}  // namespace

// Goes from the cheapest check to the dearest and stops at the first that fails: folder, opening,
// size, decoding, then the program's name. Callers test recording, which is set only when all have
// passed; otherwise error holds the line to print. bytes may be filled even on failure.
Loaded load(const std::filesystem::path& file, const std::string& program) {
  Loaded out;
  const std::string name = file.string();
  std::error_code ec;
  // Asked first because on Linux a folder can be opened like a file, and the message would then be
  // misleading.
  if (std::filesystem::is_directory(file, ec)) {
    out.error = name + ": is a folder, not a recording";
    return out;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.error = name + ": cannot be read (" + std::strerror(errno) + ")";
    return out;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // Checked before reading, so an oversized file is not brought into memory.
  if (!ec && size > kLargest) {
    out.error = name + ": is too large to be a recording";
    return out;
  }
  out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    out.error = name + ": cannot be read (" + std::strerror(errno) + ")";
    return out;
  }
  record::Decoded d = record::decode(out.bytes);
  if (!d.recording) {
    out.error = name + ": " + d.error;
    return out;
  }
  if (d.recording->start.program != program) {
    out.error = name + ": is a recording of " +
                (d.recording->start.program.empty() ? "another program" : d.recording->start.program) +
                ", not of " + program;
    return out;
  }
  out.recording = std::move(d.recording);
  return out;
}

}  // namespace platform::sessions
