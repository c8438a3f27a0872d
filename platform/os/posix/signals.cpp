// The ending signals (os/signals.h), through POSIX.
#include "os/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform::os {

namespace {

constexpr unsigned kGraceSeconds = 1;

volatile std::sig_atomic_t pending = 0;
// A self-pipe: a window system's own wake-up is not safe to call from a handler.
int wake_pipe[2] = {-1, -1};

extern "C" void on_signal(int sig) {
  if (pending != 0) _exit(128 + sig);
  pending = sig;
  const int saved = errno;
  const char byte = 0;
  if (wake_pipe[1] >= 0) (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved;
  alarm(kGraceSeconds);
}
extern "C" void on_grace_over(int) { _exit(128 + pending); }

struct sigaction previous_int, previous_term, previous_alarm;

}  // namespace

void catch_ending_signals() {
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

void release_ending_signals() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
  alarm(0);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int pending_signal() { return pending; }

int signal_wake_fd() { return wake_pipe[0]; }

void drain_signal_wake() {
  char drained[16];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
}

}  // namespace platform::os
