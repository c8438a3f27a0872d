// The standard streams (os/streams.h), through POSIX.
#include "os/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/signals.h"

namespace platform::os {

// Fills closed standard descriptors in rising order, and writes text out in as many pieces as the
// system takes. An interrupted write consults the note kept by os/signals.h to choose between
// stopping and trying again.
void keep_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, normally fd itself; otherwise dup2 moves it there.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool write_output(std::string_view bytes, bool to_error) {
  const int fd = to_error ? STDERR_FILENO : STDOUT_FILENO;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      if (pending_signal() != 0) return false;
      continue;
    }
    if (n <= 0) return true;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform::os
