// A clock that jumps where a real one would sleep: a run of ten minutes takes
// milliseconds and is exactly repeatable. The headless host's clock, and the
// page's clip host's, which replays a recording into a clip at full speed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/host.h"

namespace platform {

class VirtualClock {
 public:
  // Where the clock starts, as a real steady clock is well past 0.
  static constexpr std::int64_t kStart = 1'000'000'000;
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  std::int64_t now_ns() const { return now_; }
  // Time since the start, in nanoseconds.
  std::int64_t since_start() const { return now_ - kStart; }

  // A sleep: wakes as early as allowed, or at input due at input_ns when
  // that comes first (a moment already past wakes it now).
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t input_ns = kNever) {
    const std::int64_t until = std::max(now_, earliest_ns);
    const bool input = input_ns <= until;
    now_ = input ? std::max(now_, input_ns) : until;
    return input ? Wake::input : Wake::deadline;
  }

 private:
  std::int64_t now_ = kStart;
};

}  // namespace platform
