// What a program tells of its races (platform/series.h): the end of a series
// goes to the clock, for the recording and the replay; every moment of a race
// goes to whoever watches the run.
#include "core/machine.h"
#include "platform/observer.h"
#include "platform/series.h"

namespace platform {

namespace {

void tell(const RaceReport& r) {
  Machine& m = machine();
  if (m.observer != nullptr) m.observer->on_race(m, r);
}

}  // namespace

void series_ended(int track, int laps, const std::vector<std::uint32_t>& times) {
  machine().clock.series(track, laps, times);
}

void race_ready(int track, int laps, int player) {
  tell({.what = RaceReport::What::ready, .player = player, .track = track, .laps = laps});
}

void race_started(int track, int laps, int player) {
  tell({.what = RaceReport::What::start, .player = player, .track = track, .laps = laps});
}

void lap_done(int laps) { tell({.what = RaceReport::What::lap, .laps = laps}); }

void race_ended(std::uint32_t time_cs, bool finished) {
  tell({.what = RaceReport::What::end, .time_cs = time_cs, .finished = finished});
}

}  // namespace platform
