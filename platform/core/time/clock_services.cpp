// DELAY and the time-of-day clock.
#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/clock.h"

namespace platform {

// Widened before multiplying, as 5000 ms is already 5,000,000,000 ns, too much for 32 bits.
void DELAY(unsigned ms) { machine().charge(static_cast<std::int64_t>(ms) * cost::kMilli); }

void SETTIME(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
             std::uint16_t hundredths) {
  Machine& m = machine();
  // Charged ahead of the range check, so a refused time costs the same as an accepted one.
  m.charge(cost::kServiceCall);
  // Like DOS, a time outside the day is refused and changes nothing.
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return;
  // Hundredths since midnight: 1:02:03.04 gives 3723 * 100 + 4 = 372304.
  const std::int64_t centis = ((hour * 60LL + minute) * 60 + second) * 100 + hundredths;
  m.set_time_of_day(centis * 10 * cost::kMilli);
}

void GETTIME(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  // Anything below a hundredth is cut off, not rounded. The hour is whatever remains after the
  // divisions, with no wrap at 24.
  std::int64_t centis = m.time_of_day() / (10 * cost::kMilli);
  hundredths = static_cast<std::uint16_t>(centis % 100);
  centis /= 100;
  second = static_cast<std::uint16_t>(centis % 60);
  centis /= 60;
  minute = static_cast<std::uint16_t>(centis % 60);
  hour = static_cast<std::uint16_t>(centis / 60);
}

}  // namespace platform
