// The desktop's folder for a replay (scratch_folder.h).
#include "scratch_folder.h"

#include <cstring>

#include "os/file_system.h"
#include "sessions/replay_folder.h"

namespace platform::commands {

ScratchFolder::ScratchFolder() : folder_({}) {
  std::string path;
  // On failure the path stays empty, which tells the destructor that there is no folder to remove.
  if (const int error = os::make_temporary_folder("turtles-replay-", path); error != 0) {
    error_ = std::string("cannot make a folder for the replay: ") + std::strerror(error);
    return;
  }
  folder_ = sessions::FilesFolder(path);
}

ScratchFolder::ScratchFolder(const record::Recording& r, const sessions::Folder& game)
    : ScratchFolder() {
  // Laid out only when the folder was made, so the earlier error is kept.
  if (ok()) error_ = sessions::lay_out_replay(game, folder_, r);
}

ScratchFolder::~ScratchFolder() {
  // Its files go first, so that the folder is empty when it is removed.
  if (folder_.path().empty()) return;
  for (const std::string& name : folder_.names()) folder_.remove(name);
  os::remove(folder_.path());
}

}  // namespace platform::commands
