// The system's clocks, in nanoseconds.
#pragma once

#include <cstdint>

namespace platform::os {

// A steady clock: never set back, whatever the time of day does.
std::int64_t steady_ns();
// The local time of day, since midnight.
std::int64_t time_of_day_ns();

}  // namespace platform::os
