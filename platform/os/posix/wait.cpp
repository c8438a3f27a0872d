// The sleep on descriptors (os/wait.h), through ppoll.
#include "os/wait.h"

#include <poll.h>

#include <ctime>
#include <vector>

namespace platform::os {

// Each descriptor has one pollfd, found by the order in which it was added. sleep has ppoll fill
// in the revents fields, and woke and hung_up read them until the next sleep or clear.
struct WaitSet::Set {
  std::vector<pollfd> fds;
};

WaitSet::WaitSet() : set_(std::make_unique<Set>()) {}
WaitSet::~WaitSet() = default;

void WaitSet::clear() { set_->fds.clear(); }

void WaitSet::add(int fd) { set_->fds.push_back({fd, POLLIN, 0}); }

std::size_t WaitSet::size() const { return set_->fds.size(); }

int WaitSet::fd(std::size_t i) const { return set_->fds[i].fd; }

bool WaitSet::sleep(std::int64_t timeout_ns) {
  // 1'500'000'000 ns becomes 1 s and 500'000'000 ns, as tv_nsec must stay below a second.
  const timespec t{static_cast<time_t>(timeout_ns / 1'000'000'000),
                   static_cast<long>(timeout_ns % 1'000'000'000)};
  return ppoll(set_->fds.data(), set_->fds.size(), &t, nullptr) > 0;
}

bool WaitSet::woke(std::size_t i) const { return set_->fds[i].revents != 0; }

bool WaitSet::hung_up(std::size_t i) const {
  return (set_->fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace platform::os
