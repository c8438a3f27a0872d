// The folder a replay runs in: a fresh temporary one holding the run-time
// files of the game folder and a param.dat that gives the recorded processor
// class, removed afterwards. The player's own folder is never written.
#pragma once

#include <filesystem>
#include <string>

#include "platform/recording.h"

namespace platform::sessions {

class ReplayFolder {
 public:
  // from: the game folder, where the run-time files are.
  ReplayFolder(const record::Recording& r, const std::filesystem::path& from);
  ~ReplayFolder();
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace platform::sessions
