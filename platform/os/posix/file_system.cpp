// Files over POSIX (os/file_system.h).
#include "os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform::os {

namespace {

// A call again when a signal cut it short.
template <class Call>
auto again_if_cut_short(Call call) {
  // Expects a call that answers as POSIX does, negative with errno set on failure. Any failure but
  // EINTR is returned at once, with errno still there for the caller to read.
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The temporary name a file is written under: hidden beside it, and this
// process's own, so two programs writing one file never write into each
// other's.
std::string temporary_name(const std::string& path) {
  // With process 42, "saves/a.dat" becomes "saves/.a.dat.42.part"; a path without a slash starts
  // its name at 0. Staying in the same folder keeps the later rename within one file system, where
  // it can replace the name in one step.
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(::getpid()) +
         ".part";
}

// A write may take only part of the bytes, so this goes on from where the last one stopped.
// Returns 0 or an errno value.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        again_if_cut_short([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return errno;
    // A write that takes nothing sets no errno, and trying again could loop for ever, so it counts
    // as an I/O error.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int read_file(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const int fd = again_if_cut_short([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return errno;
  struct stat st {};
  int error = ::fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  // Turns an oversized regular file away before any of it is read. Other kinds, such as pipes,
  // have no useful st_size and are left to the check in the loop.
  if (error == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit)
    error = EFBIG;
  std::uint8_t buffer[4096];
  while (error == 0) {
    const ssize_t n = again_if_cut_short([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n < 0) error = errno;
    if (n <= 0) break;
    // Counts what was really read, so a file that grew after fstat, or one that gave no size,
    // still stops at the limit. A file of exactly limit bytes passes.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) error = EFBIG;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  // A failure leaves no partial contents: the bytes read before an error or before the limit are
  // dropped.
  if (error != 0) bytes.clear();
  return error;
}

int read_start(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes) {
  // Sized for the most that may come, so that read can fill it in place; the end of the function
  // cuts it down to what came.
  bytes.assign(count, 0);
  const int fd = again_if_cut_short([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return bytes.clear(), errno;
  std::size_t done = 0;
  int error = 0;
  while (done < count) {
    const ssize_t n =
        again_if_cut_short([&] { return ::read(fd, bytes.data() + done, count - done); });
    if (n < 0) error = errno;
    // A file shorter than count ends here with error still 0, which is a success with fewer bytes.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(error == 0 ? done : 0);
  return error;
}

int write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = temporary_name(path);
  const int fd = again_if_cut_short(
      [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  if (fd < 0) return errno;
  int error = write_all(fd, bytes);
  // The order matters: the data is synced before the rename, so that the name never passes to
  // contents that have not reached the disk. Each step runs only if those before it succeeded, and
  // the first error is the one returned.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closed even after a failure, so that the descriptor is not leaked. It is not called again on
  // EINTR, since the descriptor may already be free and its number in use elsewhere.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

int list_folder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return errno;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it has to
  // be 0 beforehand.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Taken before closedir, which may change errno. Names read before a failure stay in the list.
  const int error = errno;
  ::closedir(d);
  return error;
}

int remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return 0;
  // These are the answers unlink gives for a folder (EISDIR on Linux, EPERM in POSIX), so only
  // then is rmdir tried. A folder that still holds something is refused by rmdir.
  if (errno != EISDIR && errno != EPERM) return errno;
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int make_folders(const std::string& path) {
  // The search starts at 1 so that a leading slash does not yield an empty name: "/a/b" is handled
  // as "/a", then "/a/b", where end is npos and the loop finishes.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // Each folder on the way that is not there yet, made; one that is (".",
    // which the module's file system refuses to make again, among them) is
    // passed.
    const std::string folder = path.substr(0, end);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      // Another program may make it meanwhile.
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      // Fills st for the folder check below, as the first stat failed; it also shows what another
      // program put there if mkdir found the name taken.
      if (::stat(folder.c_str(), &st) != 0) return errno;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (end == std::string::npos) return 0;
  }
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link that leads nowhere still exists.
  return ::lstat(path.c_str(), &st) == 0;
}

int make_temporary_folder(const std::string& prefix, std::string& path) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = (tmpdir != nullptr && tmpdir[0] == '/' ? std::string(tmpdir) : "/tmp") +
                        "/" + prefix + "XXXXXX";
  // mkdtemp replaces the X's in the string itself, so pattern holds the real name afterwards; path
  // is left alone on failure.
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  path = pattern;
  return 0;
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

std::string program_folder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

int open_program_file(const std::string& path, Opening how) {
  const int flags = how == Opening::read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  // Not repeated on EINTR, unlike the opens above: the emulated program gets the result of this
  // one call.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return fd;
  // Regular files and folders never make a program wait for another: they
  // are read and written as ever, without the open's no-wait mode.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    if (const int mode = ::fcntl(fd, F_GETFL); mode >= 0) ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
  return fd;
}

long read_program_file(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }

long write_program_file(int fd, const char* bytes, std::size_t size) {
  return ::write(fd, bytes, size);
}

bool opened_for_writing(int fd) {
  const int mode = ::fcntl(fd, F_GETFL);
  // The access mode is a field of several bits and O_RDONLY is 0, so it must be masked out and
  // compared, not tested as a flag.
  return mode >= 0 && (mode & O_ACCMODE) != O_RDONLY;
}

int close_program_file(int fd) { return ::close(fd); }

int look_up(const std::string& path, Entry& entry) {
  struct stat st {};
  // A link counts when it leads to an entry, and also when it leads nowhere.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return errno;
  // st describes a link only when stat failed and lstat filled it in, so S_ISLNK here means a link
  // that leads nowhere.
  entry.kind = S_ISDIR(st.st_mode)                          ? Entry::Kind::folder
               : S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Entry::Kind::file
                                                            : Entry::Kind::other;
  entry.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  entry.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return 0;
}

}  // namespace platform::os
