// Device nodes through POSIX (os/devices.h).
#include "os/devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::os {

// Opens device nodes without blocking, so that drain_device can read until nothing is left and
// tell a live node (EAGAIN or EINTR) from one at its end or failing.
int open_device(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool drain_device(int fd) {
  char buffer[1024];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  return got < 0 && (errno == EAGAIN || errno == EINTR);
}

void close_device(int fd) { close(fd); }

bool may_read_write(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

}  // namespace platform::os
