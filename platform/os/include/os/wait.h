// A sleep on descriptors: it ends when one of them is readable or hung up, or
// when its time is up. Dependencies: POSIX (posix/wait.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::os {

// The descriptors are kept from sleep to sleep: emptied and added again, the
// set takes no memory anew once it has held as many.
class WaitSet {
 public:
  WaitSet();
  WaitSet(const WaitSet&) = delete;
  WaitSet& operator=(const WaitSet&) = delete;
  ~WaitSet();

  void clear();
  // A descriptor to watch for reading; -1 holds a place and never wakes.
  void add(int fd);
  std::size_t size() const;
  int fd(std::size_t i) const;
  // Sleeps until a descriptor is readable or hung up, a signal cuts the sleep
  // short, or timeout_ns passes; false when none woke.
  bool sleep(std::int64_t timeout_ns);
  // What the last sleep said of descriptor i: it woke it (readable, hung up
  // or failing), or it hung up or failed.
  bool woke(std::size_t i) const;
  bool hung_up(std::size_t i) const;

 private:
  struct Set;
  std::unique_ptr<Set> set_;
};

}  // namespace platform::os
