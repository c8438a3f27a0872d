// The folder a replay runs in (sessions/replay_folder.h).
#include "sessions/replay_folder.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::sessions {

namespace {
// Far larger than any run-time file.
constexpr std::size_t kLargestRuntimeFile = 1u << 20;
}  // namespace

std::string lay_out_replay(const Folder& game, Folder& replay, const record::Recording& r) {
  const auto failed = [](const std::string& what, int error) {
    return "cannot " + what + " for the replay: " + std::strerror(error);
  };
  if (const int error = replay.make(); error != 0)
    return failed("make the folder " + replay.path(), error);
  for (const std::string& name : replay.names())
    if (const int error = replay.remove(name); error != 0)
      return failed("remove " + replay.path_of(name), error);
  std::vector<std::uint8_t> bytes;
  for (const char* name : kRuntimeFiles) {
    if (const int error = game.read(name, kLargestRuntimeFile, bytes); error == ENOENT) {
      continue;
    } else if (error != 0) {
      return failed("copy " + game.path_of(name), error);
    }
    if (const int error = replay.write(name, bytes); error != 0)
      return failed("copy " + game.path_of(name), error);
  }
  // The first line the game reads: the class, or one that names none.
  bytes.clear();
  if (r.start.processor_class != 0)
    bytes.push_back(static_cast<std::uint8_t>('0' + r.start.processor_class));
  if (const int error = replay.write("param.dat", bytes); error != 0)
    return failed("write param.dat", error);
  return {};
}

}  // namespace platform::sessions
