// The races of a run, as its program told them (platform/series.h): where each
// began and ended, its lap lines, and where its turtle stood at every moment.
// Watched live or over a replay of a recording, the same session gives the
// same races: a replay finds its races and laps in them, a ghost its turtle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/observer.h"

namespace platform {

// Where the turtle stands from a moment of its race on: the field's place in
// 1/65536 units and its heading in degrees (core/field/turtle.h).
struct TurtlePose {
  std::int64_t race_ns = 0;  // since the race's start
  std::int64_t x = 0, y = 0;
  int heading = 0;
  bool shown = false;
  friend bool operator==(const TurtlePose&, const TurtlePose&) = default;
};

struct Race {
  int player = 0, track = 0, laps = 0;
  std::uint64_t start_call = 0;  // the program's calls at its start: where a note of its ghost is
  // Emulated time since the run's start (platform/observer.h, run_ns).
  std::int64_t ready_ns = 0;         // the get-ready screen drawn
  std::int64_t start_ns = 0;         // the race's clock started
  std::int64_t end_ns = -1;          // the race is over; -1 while it runs
  std::uint32_t time_cs = 0;         // the race's time as the program read it, once over
  bool finished = false;             // it ran all its laps
  std::vector<std::int64_t> lap_ns;  // since the race's start, at each lap line
  std::vector<TurtlePose> poses;     // every change, in order

  bool over() const { return end_ns >= 0; }
  // Where the turtle stood at that moment of the race: the last change at or
  // before it; the first pose before the first change.
  TurtlePose pose_at(std::int64_t race_ns) const;
};

// A recorded run notes the ghost its race starts beside (a ghost is never
// part of what the program sees): its recording's picture digest, 0 for a
// race of the same run, and which of that run's races it is, from 1. A
// replay notes nothing.
void note_ghost(Machine& m, std::uint64_t digest, int race);

// Watches a run for its races, passing everything on to the next observer.
class RaceLog : public Relay {
 public:
  using Relay::Relay;
  const std::vector<Race>& races() const { return races_; }

  void on_race(Machine& m, const RaceReport& r) override;
  void on_turtle(Machine& m) override;

 private:
  std::vector<Race> races_;
  bool in_race_ = false;
  std::int64_t ready_ns_ = 0;
};

}  // namespace platform
