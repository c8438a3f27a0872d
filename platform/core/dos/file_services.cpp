// Directory search and text files over POSIX calls, in the host's directory.
// Names are looked up as they are given: wildcards are not expanded.
//
// No call waits for another program: a file is opened without waiting, and
// anything but a regular file or a directory (a named pipe, a device) stays
// that way, so it gives its data or its error at once. A named pipe that no
// program writes reads as empty; one that no program reads cannot be opened
// for writing (ENXIO).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/time/costs.h"
#include "core/dos/first_line.h"
#include "core/machine.h"
#include "platform/files.h"
#include "platform/program.h"

namespace platform {

namespace {

// DOS error numbers of the directory search.
constexpr int kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kNoMoreFiles = 18;

std::string path_of(Machine& m, std::string_view name) {
  return (m.host.settings.directory / name).string();
}

// Ends the program with the error number, as the PC's run-time did on an
// input/output error, after a one-line report. A call cut short by a signal
// that ends the program is no failure of the file: the host ends it for the
// signal instead.
[[noreturn]] void fail(Machine& m, TEXT& f, int error) {
  if (error == 0) error = EIO;
  if (f.fd >= 0) {
    ::close(f.fd);
    f.fd = -1;
  }
  if (error == EINTR) m.clock.interrupted();
  m.console(Stream::err, f.name + ": " + std::strerror(error) + "\n");
  exit_program(error);
}

// Makes a POSIX call again when a signal cut it short and the host goes on.
template <class Call>
auto restarting(Machine& m, Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    m.clock.interrupted();
  }
}

// Regular files and directories never make a program wait for another: they
// are read and written as ever, without the open's no-wait mode.
void as_ever_if_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return;
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Closes the file; one that was open for writing is the host's to keep then.
void close_file(Machine& m, TEXT& f) {
  const int fd = f.fd;
  f.fd = -1;
  const int flags = ::fcntl(fd, F_GETFL);
  const bool written = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
  // On Linux the descriptor is gone even when close reports an error.
  if (::close(fd) != 0) fail(m, f, errno);
  if (written) m.host.file_written(path_of(m, f.name));
}

void open_file(Machine& m, TEXT& f, int flags) {
  m.charge(cost::kServiceCall);
  if (f.fd >= 0) close_file(m, f);
  const std::string path = path_of(m, f.name);
  f.fd = restarting(m, [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666); });
  if (f.fd < 0) fail(m, f, errno);
  as_ever_if_file(f.fd);
  f.at_eof = false;
  f.buffer_from = f.buffer_to = 0;
  f.carry = static_cast<std::uint8_t>(LineCarry::none);
}

int search(Machine& m, std::string_view name, std::uint8_t mask, SEARCHREC& rec) {
  if (name.empty()) return kFileNotFound;
  const std::string path = path_of(m, name);
  struct stat st {};
  // A link counts when it leads to an entry, and also when it leads nowhere.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) {
    switch (errno) {
      case ENOTDIR:
      case ENAMETOOLONG:
        return kPathNotFound;
      case EACCES:
        return kAccessDenied;
      default:
        return kFileNotFound;
    }
  }
  const std::string_view base = name.substr(name.find_last_of('/') + 1);
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= DIRECTORY;
  else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
    attr |= ARCHIVE;
  else
    attr |= SYSFILE;  // devices, pipes, sockets
  if (!base.empty() && base.front() == '.') attr |= HIDDEN;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= READONLY;
  // Ordinary entries always fit; hidden, system and directory entries only
  // when the mask asks for them.
  if ((attr & (HIDDEN | SYSFILE | DIRECTORY) & ~mask) != 0) return kNoMoreFiles;
  rec.attr = attr;
  rec.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  rec.name = std::string(base);
  return 0;
}

}  // namespace

void FINDFIRST(std::string_view name, std::uint8_t attr, SEARCHREC& rec) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  m.dos_error = search(m, name, attr, rec);
}

int DOSERROR() { return machine().dos_error; }

void ASSIGN(TEXT& f, std::string_view name) {
  machine().charge(cost::kServiceCall);
  f.name = std::string(name);
}

void RESET(TEXT& f) { open_file(machine(), f, O_RDONLY); }

void REWRITE(TEXT& f) { open_file(machine(), f, O_WRONLY | O_CREAT | O_TRUNC); }

void READLN(TEXT& f, std::string& line) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  line.clear();
  if (f.fd < 0) fail(m, f, EBADF);
  auto carry = static_cast<LineCarry>(f.carry);
  for (;;) {
    if (f.buffer_from == f.buffer_to) {
      if (f.at_eof || carry == LineCarry::end_of_file) break;
      const ssize_t n =
          restarting(m, [&] { return ::read(f.fd, f.buffer.data(), f.buffer.size()); });
      if (n < 0) fail(m, f, errno);
      if (n == 0) {
        f.at_eof = true;
        break;
      }
      f.buffer_from = 0;
      f.buffer_to = static_cast<std::uint16_t>(n);
    }
    const LineScan scan =
        scan_line(std::string_view(f.buffer.data() + f.buffer_from,
                                   static_cast<std::size_t>(f.buffer_to - f.buffer_from)),
                  carry, line);
    f.buffer_from = static_cast<std::uint16_t>(f.buffer_from + scan.used);
    if (scan.complete) break;
  }
  f.carry = static_cast<std::uint8_t>(carry);
}

void WRITE(TEXT& f, char c) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  if (f.fd < 0) fail(m, f, EBADF);
  const ssize_t n = restarting(m, [&] { return ::write(f.fd, &c, 1); });
  if (n != 1) fail(m, f, n < 0 ? errno : EIO);
}

void CLOSE(TEXT& f) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  if (f.fd < 0) fail(m, f, EBADF);
  close_file(m, f);
}

}  // namespace platform
