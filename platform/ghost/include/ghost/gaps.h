// What a race beside a ghost tells the player: the gap at each lap line and
// at the finish (the live race's time less the ghost's, to the hundredth),
// and at the end the two races' lap times side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/races.h"

namespace platform::ghost {

struct Gap {
  int lap = 0;          // the lap line crossed, from 1; 0 at the finish
  std::int64_t cs = 0;  // hundredths: above 0 behind the ghost, below 0 ahead
  bool behind() const { return cs > 0; }
  bool ahead() const { return cs < 0; }
  // "+0.42" behind, "-0.42" ahead, "0.00" level.
  std::string text() const;
};

// Nanoseconds to the nearest hundredth of a second.
std::int64_t hundredths(std::int64_t ns);

// The gap at the lap line crossed (laps done, from 1): the live race's time
// since its start less the ghost's at the same line. None when the ghost's
// race never crossed it.
std::optional<Gap> lap_gap(const Race& live, const Race& ghost, int laps);

// The two races' lap times as rows of a table: each lap of the live race,
// the ghost's, and the difference, the lap where the most time was lost
// marked, then the race times when the live race ran all its laps.
std::vector<std::string> side_by_side(const Race& live, const Race& ghost);

}  // namespace platform::ghost
