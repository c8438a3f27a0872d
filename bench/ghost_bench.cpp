// Racing a ghost: what the ghost costs a race, and whether it is exact.
// Whole sessions of the game in the headless host (intro, menu, one lap driven
// by lap_driver.h at the 486's pace, Exit), frames composed as the window
// composes them. A lap of each track is recorded, then driven again beside
// that recording as its ghost: at every frame of the race the ghost must
// stand where the recorded run's turtle stood at the same race time, as that
// run's own log saw it live.
//
// The cost has two parts. The ghost's recording is replayed once, at the
// get-ready screen: headless at full speed that is a second session's work,
// but a race played in the window lasts its real length, so the replay is
// given as its CPU time over the recorded session's length (the share of one
// core it adds to a session played in real time). Then the ghost is placed
// at every frame: the session beside the ghost, less its replay, over the
// same session alone, taken in turns.
//
// Prints "ghost_frame_cpu_ratio", "ghost_replay_ms", "ghost_replay_share_percent"
// and "ghost_exact_tracks" lines.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game_dir.h"
#include "ghost/ghost.h"
#include "headless/headless_host.h"
#include "lap_driver.h"
#include "platform/recording.h"
#include "sessions/folder.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
using platform::Machine;
using platform::Race;
using platform::TurtlePose;
namespace ghost = platform::ghost;
namespace record = platform::record;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void the_game() {
  turtles::Turtles g;
  g.main();
}

// The ghost each frame of the race showed.
struct Seen {
  std::int64_t run_ns = 0;
  std::optional<TurtlePose> pose;
};

struct Session {
  record::Recording recording;
  std::vector<Race> races;
  std::vector<Seen> seen;
  double cpu_s = 0;
};

// A session of one lap of the track, alone or beside the ghost of file.
Session play(int track, const std::string& file) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  testing_support::GameDir scratch_dir(false);
  const platform::sessions::FilesFolder game(dir.path().string());
  platform::sessions::FilesFolder scratch(scratch_dir.path().string());
  HeadlessHost::Options o;
  o.dir = dir.path();
  o.time_limit_ms = 60 * 60 * 1000;
  HeadlessHost host(o);
  host.key(500, 'x', 0x2d);  // ends the intro
  const Spot laps_down{170, 175}, track_up{110, 125}, play{300, 60}, exit{260, 320};
  std::vector<Spot> clicks{laps_down, laps_down};
  clicks.insert(clicks.end(), static_cast<std::size_t>(track - 1), track_up);
  clicks.insert(clicks.end(), {play, exit});
  turtles::Turtles g;
  lap_driver::Drive drive;
  struct Watched : testing_support::Watch {
    const ghost::GhostRace* beside = nullptr;
    std::vector<Seen> seen;
    void on_frame(Machine& m, std::int64_t at_ns, const platform::Frame& f) override {
      if (beside != nullptr && m.monitor() == platform::Monitor::field)
        seen.push_back({platform::run_ns(m), beside->pose(m)});
      Watch::on_frame(m, at_ns, f);
    }
  } watch;
  watch.tick = game_test::watch({game_test::click_menu(host, clicks),
                                 game_test::answer_series(host, {game_test::kDrive}),
                                 lap_driver::driver(g, lap_driver::kRoutes[track - 1], drive)})
                   .tick;
  watch.frame = [](std::int64_t, const platform::Frame&) {};
  record::Recorder recorder("turtles", "bench");
  ghost::GhostRace beside(
      {.choice = {ghost::Choice::Kind::file, file},
       .program_name = "turtles",
       .program = the_game,
       .game = &game,
       .scratch = &scratch,
       .processor_class = [] { return 4; }},
      {.line = [](Machine&,
                  const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }},
      &watch);
  platform::RaceLog alone(&watch);
  platform::RaceLog& log = file.empty() ? alone : beside;
  watch.beside = file.empty() ? nullptr : &beside;
  Session s;
  const double from = cpu_seconds();
  try {
    platform::run(host, [&] { g.main(); }, {.observer = &log, .recorder = &recorder});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "track %d: the session did not end: %s\n", track, e.what());
  }
  s.cpu_s = cpu_seconds() - from;
  if (g.KOLA != 1) std::fprintf(stderr, "track %d: the race ran %d laps\n", track, g.KOLA);
  s.recording = recorder.recording();
  s.races = log.races();
  s.seen = std::move(watch.seen);
  return s;
}

// Every frame of the race beside the ghost against the recorded run's turtle.
bool exact(const Session& recorded, const Session& beside, int track) {
  if (recorded.races.size() != 1 || beside.races.size() != 1) return false;
  const Race& ghost = recorded.races[0];
  const Race& raced = beside.races[0];
  std::size_t placed = 0, wrong = 0;
  for (const Seen& s : beside.seen) {
    const std::int64_t t = s.run_ns - raced.start_ns;
    if (t < 0 || s.run_ns > raced.end_ns || t > ghost.end_ns - ghost.start_ns) continue;
    const TurtlePose want = ghost.pose_at(t);
    const bool same = s.pose ? want.shown && s.pose->x == want.x && s.pose->y == want.y &&
                                   s.pose->heading == want.heading
                             : !want.shown;
    wrong += !same;
    ++placed;
  }
  if (wrong > 0 || placed == 0)
    std::fprintf(stderr, "track %d: %zu of %zu frames placed the ghost elsewhere\n", track, wrong,
                 placed);
  return wrong == 0 && placed > 0;
}

}  // namespace

int main() {
  testing_support::GameDir files(false);
  int exact_tracks = 0;
  std::string track_1;
  record::Recording ghost_of;
  for (int track = 1; track <= 4; ++track) {
    const Session recorded = play(track, {});
    const std::string name = "track" + std::to_string(track) + ".trec";
    const auto bytes = record::encode(recorded.recording);
    files.write(name, std::string(bytes.begin(), bytes.end()));
    if (track == 1) track_1 = (files / name).string(), ghost_of = recorded.recording;
    exact_tracks += exact(recorded, play(track, (files / name).string()), track);
  }

  std::vector<double> ratios, replays;
  const platform::sessions::FilesFolder game(testing_support::GameDir::built_game_folder());
  for (int i = 0; i < 9; ++i) {
    testing_support::GameDir scratch_dir(false);
    platform::sessions::FilesFolder scratch(scratch_dir.path().string());
    const double from = cpu_seconds();
    ghost::replay_races(ghost_of, the_game, game, scratch);
    const double replay = cpu_seconds() - from;
    const double without = play(1, {}).cpu_s;
    const double with = play(1, track_1).cpu_s;
    replays.push_back(replay);
    ratios.push_back((with - replay) / without);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(replays.begin(), replays.end());
  const double replay_s = replays[replays.size() / 2];
  const double session_s = static_cast<double>(ghost_of.length_ns) / 1e9;
  std::printf(
      "ghost_frame_cpu_ratio %.3f\nghost_replay_ms %.2f\nghost_session_s %.1f\n"
      "ghost_replay_share_percent %.4f\nghost_exact_tracks %d\n",
      ratios[ratios.size() / 2], replay_s * 1e3, session_s, 100 * replay_s / session_s,
      exact_tracks);
  return 0;
}
