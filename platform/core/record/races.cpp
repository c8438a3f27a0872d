// The races of a run as its program told them (platform/races.h).
#include "platform/races.h"

#include <algorithm>

#include "core/machine.h"
#include "platform/recording.h"

namespace platform {

TurtlePose Race::pose_at(std::int64_t race_ns) const {
  if (poses.empty()) return {};
  // Poses lie in order of race_ns and each holds until the next: with poses at 0, 40 and 90, a
  // race_ns of 60 finds the one at 90 and steps back to 40. A moment before the first pose gets
  // the first.
  const auto after =
      std::upper_bound(poses.begin(), poses.end(), race_ns,
                       [](std::int64_t t, const TurtlePose& p) { return t < p.race_ns; });
  return after == poses.begin() ? poses.front() : *(after - 1);
}

void note_ghost(Machine& m, std::uint64_t digest, int race) {
  // The digest keeps its 64 bits through the cast to a signed field; without a recorder nothing is
  // noted.
  if (record::Recorder* r = m.clock.recorder())
    r->event(m.clock.calls(), record::Kind::ghost, static_cast<std::int64_t>(digest), race);
}

void RaceLog::on_race(Machine& m, const RaceReport& r) {
  const std::int64_t now = run_ns(m);
  switch (r.what) {
    case RaceReport::What::ready:
      ready_ns_ = now;
      break;
    case RaceReport::What::start: {
      Race race;
      race.player = r.player;
      race.track = r.track;
      race.laps = r.laps;
      // Bounded by now, so that ready_ns does not come after start_ns.
      race.ready_ns = std::min(ready_ns_, now);
      race.start_ns = now;
      race.start_call = m.clock.calls();
      races_.push_back(std::move(race));
      in_race_ = true;
      // Gives the race its first pose, at race_ns 0. The race must be in races_ and in_race_ set
      // before this call.
      on_turtle(m);
      break;
    }
    case RaceReport::What::lap:
      // Counted from the race's start, not from the lap before: laps ending 20 s and 42 s after it
      // are kept as 20 s and 42 s.
      if (in_race_) races_.back().lap_ns.push_back(now - races_.back().start_ns);
      break;
    case RaceReport::What::end:
      if (in_race_) {
        Race& race = races_.back();
        race.end_ns = now;
        race.time_cs = r.time_cs;
        race.finished = r.finished;
      }
      in_race_ = false;
      break;
  }
  Relay::on_race(m, r);
}

void RaceLog::on_turtle(Machine& m) {
  if (in_race_) {
    Race& race = races_.back();
    const TurtleField& f = m.field;
    TurtlePose p{.race_ns = run_ns(m) - race.start_ns,
                 .x = f.x(),
                 .y = f.y(),
                 .heading = f.heading(),
                 .shown = f.turtle_shown()};
    // Several changes at one moment: the last is what stands from then on.
    if (!race.poses.empty() && race.poses.back().race_ns == p.race_ns) {
      race.poses.back() = p;
    } else if (race.poses.empty() ||
               !(race.poses.back().x == p.x && race.poses.back().y == p.y &&
                 race.poses.back().heading == p.heading && race.poses.back().shown == p.shown)) {
      // A turtle change that leaves the pose as it was adds no entry.
      race.poses.push_back(p);
    }
  }
  Relay::on_turtle(m);
}

}  // namespace platform
