// The system's clocks (os/real_clock.h), through POSIX.
#include "os/real_clock.h"

#include <ctime>

namespace platform::os {

// Each clock is read into a timespec and joined into one 64-bit count of nanoseconds. For the time
// of day, 01:02:03 local time gives 3723 seconds plus the fraction.
std::int64_t steady_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::int64_t time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const std::int64_t seconds = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return seconds * 1'000'000'000 + now.tv_nsec;
}

}  // namespace platform::os
