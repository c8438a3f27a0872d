// What a program tells the recording of its session: a series of races has
// ended, on a track, over so many laps, with each race's time. A recorded run
// keeps the session so far at that moment; a replay checks it against the
// recording. It costs the program nothing and changes nothing it sees.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// times: each race's time in hundredths of a second, in the order run.
void series_ended(int track, int laps, const std::vector<std::uint32_t>& times);

}  // namespace platform
