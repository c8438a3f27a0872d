// The recordings kept in the game folder's recordings/: each series played is
// written there when it ends (sessions/names.h names it); the last kKept are
// kept, and every personal best (the best time for each track, number of laps
// and processor class) with its recording. A file is written whole or not at
// all; a failure costs one warning line, never the game.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/recording.h"
#include "sessions/folder.h"

namespace platform::sessions {

inline constexpr std::size_t kKept = 50;
inline constexpr const char* kFolder = "recordings";  // in the game folder

// A kept recording's series: its last one.
struct Kept {
  std::string name;  // its file's, in the folder
  int track = 0, laps = 0, processor_class = 0;
  std::uint32_t best_cs = 0;  // its best race
};

// Writes the recording of a series into recordings (the game folder's
// recordings/, made when missing) and lets go of those no longer kept; on
// failure, the warning line (else empty). local: the time its name is made of.
std::string keep(Folder& recordings, const record::Recording& r, const std::tm& local);

// The personal bests among the recordings kept in recordings, by track, laps
// and class.
std::vector<Kept> bests(const Folder& recordings);

}  // namespace platform::sessions
