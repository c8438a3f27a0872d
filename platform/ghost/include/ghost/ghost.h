// Racing a ghost: at each race's start the race to race against is chosen,
// and while the race runs the ghost stands where that race's turtle stood at
// the same race time; at each lap line and at the finish the gap to it is
// told, and at the end the two races' lap times side by side. What the
// program sees is never touched: the ghost is only shown over its picture,
// and the recording only notes which ghost its race had.
//
// The ghost of a race is the fastest finished race of its track and laps
// from a recording of the same processor class: of one file, or the best
// known when the race starts (the personal best kept in recordings/, or an
// earlier race of the same series when that is faster, so that in a
// hot-seat series each player races the leader).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ghost/gaps.h"
#include "ghost/ghost_replay.h"
#include "platform/races.h"
#include "sessions/folder.h"

namespace platform::ghost {

struct Choice {
  enum class Kind { off, best, file } kind = Kind::off;
  std::string file;  // for file: the recording's path
};

// A race to race against, and where it comes from.
struct Ghost {
  Race race;
  std::uint64_t digest = 0;  // its recording's picture digest; 0 for a race of this run
  int number = 0;            // which of its run's races, from 1
};

class GhostRace : public RaceLog {
 public:
  struct Setup {
    Choice choice;
    std::string program_name;                // the program's, which a ghost's recording must be of
    std::function<void()> program;           // to replay a ghost's recording with
    const sessions::Folder* game = nullptr;  // its run-time files, and recordings/ for the bests
    sessions::Folder* scratch = nullptr;     // where a ghost's recording is replayed
    // The processor class of the run raced in, once it has begun.
    std::function<int()> processor_class;
  };
  // What the host shows of it besides the layers over the picture (the
  // ghost, the gap in a corner, the lap times as a message); any may be
  // empty.
  struct Shows {
    // A ghost that cannot be raced, once: the race runs without one.
    std::function<void(Machine&, const std::string&)> line = nullptr;
    // The lap times side by side, at the end of a race raced with a ghost.
    std::function<void(Machine&, const std::vector<std::string>&)> table = nullptr;
  };

  GhostRace(Setup setup, Shows shows, Observer* next = nullptr);

  // Where the ghost stands at this moment of the race: none before its
  // start, once its own race is over, or while its turtle is hidden.
  std::optional<TurtlePose> pose(const Machine& m) const;

  void on_race(Machine& m, const RaceReport& r) override;

 private:
  std::optional<Ghost> choose(int track, int laps);
  std::optional<Ghost> of_file(int track, int laps);
  std::optional<Ghost> best(int track, int laps);
  std::optional<Ghost> of_series(int track, int laps) const;
  // The races of a recording, replayed once; none when it has been said why not.
  const Replayed* replayed(const std::string& path, const std::string& name);
  void show(Machine& m, const Gap& gap);
  void say(const std::string& line);

  Setup setup_;
  Shows shows_;
  std::optional<Ghost> chosen_, ghost_;
  std::int64_t start_ns_ = 0;
  std::size_t series_from_ = 0;  // the first race of the series that runs
  struct Kept {
    record::Recording recording;
    Replayed replayed;
  };
  std::map<std::string, Kept> replays_;  // by path
  std::set<std::string> said_;
  std::vector<std::string> unsaid_;  // the lines of the choice just made
};

}  // namespace platform::ghost
