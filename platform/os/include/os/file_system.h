// Files, as the operating system keeps them: the only code that calls it for
// them. A call that fails says why as an errno value (0: it did not fail), so
// that a line can name the reason (std::strerror).
//
// Supports: a whole file read, with a limit on its size; a whole file written
// under a temporary name beside it, synced and renamed over its name, so the
// name holds the old file or the whole new one and never a part; a folder's
// names; removing; folders made with those they are in; a fresh temporary
// folder; the user's home folder; the executable's folder; and the emulated programs' own files,
// opened, read, written and closed as the programs ask, one call each. Dependencies: POSIX
// (posix/file_system.cpp). Emscripten offers the same calls over its module file system, so the page
// builds it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::os {

// The whole file into bytes, if it holds at most limit bytes: else EFBIG (a
// folder: EISDIR).
int read_file(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);
// The first count bytes of the file at most, however large it is.
int read_start(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes);

// The file made anew with bytes, written whole, or not at all: no file is
// left under its name or under the temporary one when it fails.
int write_file(const std::string& path, std::span<const std::uint8_t> bytes);

// The names in the folder (not . and ..), in no order.
int list_folder(const std::string& path, std::vector<std::string>& names);

// A file, or an empty folder, removed.
int remove(const std::string& path);

// The folder made, with every folder it is in; one already there is no
// failure, a file in its place is (ENOTDIR).
int make_folders(const std::string& path);

bool exists(const std::string& path);

// A new folder of this process's own in the system's temporary folder
// ($TMPDIR, else /tmp), its name beginning with prefix: its path in path.
int make_temporary_folder(const std::string& prefix, std::string& path);

// The user's home folder: $HOME when it is absolute, else the user database's
// (/ without either).
std::string home_folder();

// The folder this process's executable is in (empty when the system does not
// say).
std::string program_folder();

// The emulated programs' files. A file is opened without waiting for another
// program: anything but a regular file or a folder (a named pipe, a device)
// stays that way, so its data or its error comes at once. Each call is one
// call of the system and says as it does: -1 with errno set when it fails (a
// signal may cut it short: EINTR), so that a program's run-time answers as a
// DOS program's did.
enum class Opening { read, write_new };  // reading, or made empty (or new) for writing
int open_program_file(const std::string& path, Opening how);   // the descriptor
long read_program_file(int fd, char* into, std::size_t size);  // bytes read, 0 at the end
long write_program_file(int fd, const char* bytes, std::size_t size);
bool opened_for_writing(int fd);
int close_program_file(int fd);

// An entry of a folder as a directory search sees it.
struct Entry {
  enum class Kind { file, folder, other } kind;  // other: a device, a pipe, a socket
  std::int64_t size;                             // a regular file's; else 0
  bool writable;                                 // by anyone
};
// The entry at path: 0, or the errno value. A symbolic link is the entry it
// leads to, or a file of its own when it leads nowhere.
int look_up(const std::string& path, Entry& entry);

}  // namespace platform::os
