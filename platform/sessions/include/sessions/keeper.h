// The recordings kept in the game folder's recordings/: each series played is
// written there when it ends, and a session that ended without one when it
// ends (sessions/names.h names them); the last kKept are kept, and every
// personal best (the best time for each track, number of laps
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
  bool timed = false;         // it ends with a table of times; only such a one is a best
  std::string build;          // the build that made it
};

// The one line for whatever cannot be kept: what, in which folder, and why
// (the errno value's wording).
std::string cannot_keep(const std::string& what, const std::string& folder, int error);

// Writes the recording of a session into recordings (the game folder's
// recordings/, made when missing) and lets go of those no longer kept; on
// failure, the warning line (else empty). local: the time its name is made of.
std::string keep(Folder& recordings, const record::Recording& r, const std::tm& local);

// The personal bests among the recordings kept in recordings, by track, laps
// and class.
std::vector<Kept> bests(const Folder& recordings);

}  // namespace platform::sessions
