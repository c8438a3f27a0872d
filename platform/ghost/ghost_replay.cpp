// A recording's races from its replay (ghost/ghost_replay.h).
#include "ghost/ghost_replay.h"

#include "headless/headless_host.h"
#include "sessions/load.h"
#include "sessions/names.h"
#include "sessions/replay_folder.h"

namespace platform::ghost {

namespace {
// A replay may take as long as a recording can last, and a day.
constexpr std::int64_t kLongestReplayMs = (record::kMaxLengthNs + 86'400'000'000'000LL) / 1'000'000;
}  // namespace

Replayed replay_races(const record::Recording& r, const std::function<void()>& program,
                      const sessions::Folder& game, sessions::Folder& scratch) {
  Replayed out;
  // An empty string means the folder was laid out; otherwise its message goes back to the caller
  // and no host is made.
  out.error = sessions::lay_out_replay(game, scratch, r);
  if (!out.error.empty()) return out;
  HeadlessHost::Options o;
  o.display = r.start.display;
  o.dir = scratch.path();
  o.time_limit_ms = kLongestReplayMs;
  HeadlessHost host(o);
  // Like the display above, the starting time of day comes from the recording and has to be in
  // place before run() begins.
  host.settings.start_time_of_day_ns = r.start.time_of_day_ns;
  record::Replayer replayer(r);
  RaceLog log;
  run(host, program, {.observer = &log, .replayer = &replayer});
  // Races logged before a replay went apart are dropped here, so races stays empty whenever error
  // is set.
  if (!replayer.matched()) {
    out.error = replayer.desync().value_or("the replay did not reach the recording's end");
    return out;
  }
  out.races = log.races();
  return out;
}

std::string find_recording(const sessions::Folder& folder, std::uint64_t digest) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& name : folder.names()) {
    if (name.starts_with(".") || !name.ends_with(sessions::kExtension)) continue;
    // A file that cannot be read, or below does not decode, is passed over and the search goes on.
    if (folder.read(name, sessions::kLargest, bytes) != 0) continue;
    const record::Decoded d = record::decode(bytes);
    if (d.recording && d.recording->digest.hash == digest) return name;
  }
  return {};
}

int fastest(const std::vector<Race>& races, int track, int laps) {
  int best = -1;
  for (std::size_t i = 0; i < races.size(); ++i) {
    const Race& r = races[i];
    if (!r.over() || !r.finished || r.track != track || r.laps != laps) continue;
    // The test of best comes first, so races is never indexed with -1. The strict comparison keeps
    // the earlier of equals: times 6210, 5980, 5980 give 1.
    if (best < 0 || r.time_cs < races[static_cast<std::size_t>(best)].time_cs)
      best = static_cast<int>(i);
  }
  return best;
}

}  // namespace platform::ghost
