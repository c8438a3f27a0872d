// Directory search and text files over the system's files (os/file_system.h), in
// the host's directory. Names are looked up as they are given: wildcards are
// not expanded.
//
// No call waits for another program: a named pipe that no program writes
// reads as empty; one that no program reads cannot be opened for writing
// (ENXIO).
#include <cerrno>
#include <cstring>
#include <string>

#include "core/dos/first_line.h"
#include "core/machine.h"
#include "core/time/costs.h"
#include "os/file_system.h"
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
    os::close_program_file(f.fd);
    f.fd = -1;
  }
  if (error == EINTR) m.clock.interrupted();
  m.console(Stream::err, f.name + ": " + std::strerror(error) + "\n");
  exit_program(error);
}

// Makes a call of the system again when a signal cut it short and the host
// goes on.
template <class Call>
auto restarting(Machine& m, Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    m.clock.interrupted();
  }
}

// Closes the file; one that was open for writing is the host's to keep then.
void close_file(Machine& m, TEXT& f) {
  const int fd = f.fd;
  f.fd = -1;
  const bool written = os::opened_for_writing(fd);
  // On Linux the descriptor is gone even when close reports an error.
  if (os::close_program_file(fd) != 0) fail(m, f, errno);
  if (written) m.host.file_written(path_of(m, f.name));
}

void open_file(Machine& m, TEXT& f, os::Opening how) {
  m.charge(cost::kServiceCall);
  if (f.fd >= 0) close_file(m, f);
  const std::string path = path_of(m, f.name);
  f.fd = restarting(m, [&] { return os::open_program_file(path, how); });
  if (f.fd < 0) fail(m, f, errno);
  f.at_eof = false;
  f.buffer_from = f.buffer_to = 0;
  f.carry = static_cast<std::uint8_t>(LineCarry::none);
}

int search(Machine& m, std::string_view name, std::uint8_t mask, SEARCHREC& rec) {
  if (name.empty()) return kFileNotFound;
  const std::string path = path_of(m, name);
  os::Entry entry{};
  if (const int error = os::look_up(path, entry); error != 0) {
    switch (error) {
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
  switch (entry.kind) {
    case os::Entry::Kind::folder:
      attr |= DIRECTORY;
      break;
    case os::Entry::Kind::file:
      attr |= ARCHIVE;
      break;
    case os::Entry::Kind::other:
      attr |= SYSFILE;  // devices, pipes, sockets
      break;
  }
  if (!base.empty() && base.front() == '.') attr |= HIDDEN;
  if (!entry.writable) attr |= READONLY;
  // Ordinary entries always fit; hidden, system and directory entries only
  // when the mask asks for them.
  if ((attr & (HIDDEN | SYSFILE | DIRECTORY) & ~mask) != 0) return kNoMoreFiles;
  rec.attr = attr;
  rec.size = entry.size;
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

void RESET(TEXT& f) { open_file(machine(), f, os::Opening::read); }

void REWRITE(TEXT& f) { open_file(machine(), f, os::Opening::write_new); }

void READLN(TEXT& f, std::string& line) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  line.clear();
  if (f.fd < 0) fail(m, f, EBADF);
  auto carry = static_cast<LineCarry>(f.carry);
  for (;;) {
    if (f.buffer_from == f.buffer_to) {
      if (f.at_eof || carry == LineCarry::end_of_file) break;
      const long n = restarting(
          m, [&] { return os::read_program_file(f.fd, f.buffer.data(), f.buffer.size()); });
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
  const long n = restarting(m, [&] { return os::write_program_file(f.fd, &c, 1); });
  if (n != 1) fail(m, f, n < 0 ? errno : EIO);
}

void CLOSE(TEXT& f) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  if (f.fd < 0) fail(m, f, EBADF);
  close_file(m, f);
}

}  // namespace platform
