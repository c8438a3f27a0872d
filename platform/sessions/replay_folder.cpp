// The folder a replay runs in (replay_folder.h).
#include "replay_folder.h"

#include <stdlib.h>

#include <array>
#include <fstream>

namespace platform::sessions {

namespace {
constexpr std::array<const char*, 3> kRuntimeFiles{"egavga.bgi", "lcom.chr", "trip.chr"};
}

ReplayFolder::ReplayFolder(const record::Recording& r, const std::filesystem::path& from) {
  std::string pattern = (std::filesystem::temp_directory_path() / "turtles-replay-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a folder for the replay in " +
             std::filesystem::temp_directory_path().string();
    return;
  }
  path_ = pattern;
  std::error_code ec;
  for (const char* name : kRuntimeFiles) {
    // A file missing from the game folder is missing for the replay too.
    if (!std::filesystem::exists(from / name, ec)) continue;
    std::filesystem::copy_file(from / name, path_ / name, ec);
    if (ec) {
      error_ = "cannot copy " + (from / name).string() + " for the replay: " + ec.message();
      return;
    }
  }
  // The first line the game reads: the class, or one that names none.
  std::ofstream param(path_ / "param.dat", std::ios::binary);
  if (r.start.processor_class != 0) param << static_cast<char>('0' + r.start.processor_class);
  param.close();
  if (!param) error_ = "cannot write param.dat for the replay";
}

ReplayFolder::~ReplayFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace platform::sessions
