// The two kinds of folder (sessions/folder.h).
#include "sessions/folder.h"

#include "os/file_system.h"

namespace platform::sessions {

// FilesFolder joins its path to a name and hands the work to the os functions, passing on their
// errno values. WatchedFolder wraps another folder and adds a call of changed after each write or
// removal that succeeds.
std::vector<std::string> FilesFolder::names() const {
  std::vector<std::string> names;
  // The error is dropped, so a folder that cannot be opened looks like an empty one.
  os::list_folder(path_, names);
  return names;
}

int FilesFolder::read(const std::string& name, std::size_t limit,
                      std::vector<std::uint8_t>& bytes) const {
  return os::read_file(path_of(name), limit, bytes);
}

int FilesFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) {
  return os::write_file(path_of(name), bytes);
}

int FilesFolder::remove(const std::string& name) { return os::remove(path_of(name)); }

int FilesFolder::make() { return os::make_folders(path_); }

bool FilesFolder::exists(const std::string& name) const { return os::exists(path_of(name)); }

int WatchedFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) {
  const int error = folder_.write(name, bytes);
  // Comes after the write, so changed runs when the new contents are in place.
  if (error == 0) changed(name);
  return error;
}

int WatchedFolder::remove(const std::string& name) {
  const int error = folder_.remove(name);
  if (error == 0) changed(name);
  return error;
}

}  // namespace platform::sessions
