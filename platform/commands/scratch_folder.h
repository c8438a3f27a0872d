// The desktop's folder for a replay: a fresh temporary one, laid out by the
// replay's rule (sessions/replay_folder.h) and removed afterwards.
#pragma once

#include <string>

#include "platform/recording.h"
#include "sessions/folder.h"

namespace platform::commands {

class ScratchFolder {
 public:
  // An empty one.
  ScratchFolder();
  // game: the game folder, where the run-time files are.
  ScratchFolder(const record::Recording& r, const sessions::Folder& game);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return folder_.path(); }
  sessions::Folder& folder() { return folder_; }

 private:
  sessions::FilesFolder folder_;
  std::string error_;
};

}  // namespace platform::commands
