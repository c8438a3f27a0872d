// The end of a series, as a program reports it (platform/series.h).
#include "core/machine.h"
#include "platform/series.h"

namespace platform {

void series_ended(int track, int laps, const std::vector<std::uint32_t>& times) {
  machine().clock.series(track, laps, times);
}

}  // namespace platform
