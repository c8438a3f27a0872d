// A replay's moments, the same on every host: its races (their get-ready
// screens, starts, lap lines and ends), found before the replay opens by
// replaying the recording once at full speed on a virtual clock, showing
// nothing, with a RaceLog watching. The replay jumps by them
// (record::Replayer::mark) and opens at the first race's get-ready screen.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/races.h"
#include "platform/recording.h"

namespace platform::sessions {

// The races of r's replay, with program run in folder, laid out for it
// (sessions/replay_folder.h).
std::vector<Race> races_in(const record::Recording& r, const std::function<void()>& program,
                           const std::filesystem::path& folder);

}  // namespace platform::sessions
