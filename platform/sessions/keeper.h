// The recordings kept in the game folder's recordings/: each series played is
// written there when it ends, named by date, track, laps and processor class;
// the last kKept are kept, and every personal best (the best time for each
// track, number of laps and processor class) with its recording. A file is
// written under a temporary name and renamed once whole; a failure costs one
// warning line, never the game.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace platform::sessions {

inline constexpr std::size_t kKept = 50;
inline constexpr const char* kFolder = "recordings";
inline constexpr const char* kExtension = ".trec";

// A kept recording's series: its last one.
struct Kept {
  std::filesystem::path file;
  int track = 0, laps = 0, processor_class = 0;
  std::uint32_t best_cs = 0;  // its best race
};

// Writes the recording of a series into folder/recordings/ and lets go of
// those no longer kept; on failure, the warning line (else empty). now: the
// moment its name is made of.
std::string keep(const std::filesystem::path& folder, const record::Recording& r, std::time_t now);

// The personal bests among the kept recordings, by track, laps and class.
std::vector<Kept> bests(const std::filesystem::path& folder);

// What keep() and bests() are made of, for a host whose folder is kept
// otherwise (the page):
// What a kept file holds, if it is one of ours and ends a series.
std::optional<Kept> read_kept(const std::filesystem::path& file);
// The best of each track, laps and class among kept recordings.
std::vector<Kept> bests_of(const std::vector<Kept>& all);
// The whole file under a temporary name, then renamed: false with errno set,
// and no file left under either name.
bool write_whole(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// The name a series' recording is kept by: at now, or at the local time.
std::string file_name(const record::Recording& r, std::time_t now);
std::string file_name(const record::Recording& r, const std::tm& local);

}  // namespace platform::sessions
