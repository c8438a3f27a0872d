/*
 * Turns SIGINT and SIGTERM into a note and a byte in a pipe, so that the program can end in its
 * own time, and supplies console writes and clocks. begin() goes first, and end() puts the
 * previous handlers back. Between them the main code sees a signal through pending_signal() and
 * wake_fd().
 */
#include "process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform::process {

namespace {

constexpr unsigned kGraceSeconds = 1;

volatile std::sig_atomic_t pending = 0;
// A self-pipe: SDL's own wake-up is not safe to call from a handler.
int wake_pipe[2] = {-1, -1};

extern "C" void on_signal(int sig) {
  if (pending != 0) _exit(128 + sig);
  pending = sig;
  // The interrupted code may be about to read errno, which the pipe write can change.
  const int saved = errno;
  const char byte = 0;
  if (wake_pipe[1] >= 0) (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved;
  alarm(kGraceSeconds);
}
extern "C" void on_grace_over(int) { _exit(128 + pending); }

struct sigaction previous_int, previous_term, previous_alarm;

void keep_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, usually fd itself; only otherwise is it moved there.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

void begin() {
  keep_standard_descriptors();
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = -1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call must return to look at the note
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGTERM, &action, &previous_term);
  action.sa_handler = on_grace_over;
  sigaction(SIGALRM, &action, &previous_alarm);
}

void end() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
  // Cancelled before the old SIGALRM action returns, which might otherwise end the process.
  alarm(0);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int pending_signal() { return pending; }

int wake_fd() { return wake_pipe[0]; }

void drain_wake() {
  char drained[16];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      if (pending != 0) return false;
      continue;
    }
    // A failed write drops the rest and still counts as done; false is kept for an ending signal.
    if (n <= 0) return true;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::int64_t time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Local time since midnight: 01:02:03 gives (60 + 2) * 60 + 3 = 3723 seconds.
  const std::int64_t seconds = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return seconds * 1'000'000'000 + now.tv_nsec;
}

}  // namespace platform::process
