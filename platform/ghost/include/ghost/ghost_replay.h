// A recording's races, from its replay in the headless host at full speed:
// where its turtle stood at every moment of each race, as the replay's own
// race log gives it (platform/races.h). The ghost a player races is one of
// them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/races.h"
#include "platform/recording.h"
#include "sessions/folder.h"

namespace platform::ghost {

struct Replayed {
  std::vector<Race> races;
  std::string error;  // why there are none: the replay went apart, its folder failed
};

// Replays r with the program in scratch, laid out for it from the game
// folder's run-time files (sessions/replay_folder.h).
Replayed replay_races(const record::Recording& r, const std::function<void()>& program,
                      const sessions::Folder& game, sessions::Folder& scratch);

// The name of the recording in folder whose picture digest that is; empty
// when none is.
std::string find_recording(const sessions::Folder& folder, std::uint64_t digest);

// The fastest race of that track and laps that ran all its laps; the first
// of equal ones. Its place among races, or -1 when there is none.
int fastest(const std::vector<Race>& races, int track, int laps);

}  // namespace platform::ghost
