// One lap of each track at each processor class, as the game's table of times
// shows it: the whole game run in the headless host from a param.dat holding
// the class's digit, the menu set to one lap and the track, one race, the
// table read, driven by lap_driver.h. Times are emulated time, which the
// window keeps to real time.
//
// Prints "lap_<class>_track<n>_s <seconds>" lines, then the table.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "lap_driver.h"
#include "turtles.h"

namespace {

using game_test::Spot;
using lap_driver::Drive;
using lap_driver::kRoutes;
using platform::HeadlessHost;

struct Lap {
  double seconds = 0;
  bool clean = false;  // the route was driven without a wall, and the lap counted
};

Lap one_lap(char digit, int track) {
  testing_support::GameDir dir;
  dir.write("param.dat", std::string(1, digit));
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
  Drive drive;
  const auto& route = kRoutes[track - 1];
  auto watch = game_test::watch({game_test::click_menu(host, clicks),
                                 game_test::answer_series(host, {game_test::kDrive}),
                                 lap_driver::driver(g, route, drive)});
  int code = -1;
  try {
    code = platform::run(host, [&] { g.main(); }, {.observer = &watch});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "class %c, track %d: %s\n", digit, track, e.what());
  }
  const turtles::CAS& t = g.H[1];
  Lap lap;
  lap.seconds = t.H * 3600.0 + t.M * 60.0 + t.S + t.S1 / 100.0;
  lap.clean = code == 0 && g.TR == track && g.KOL == 1 && g.KOLA == 1 &&
              drive.legs_done == route.size() && drive.walls == 0;
  if (!lap.clean)
    std::fprintf(stderr, "class %c, track %d: exit %d, laps %d, legs %zu of %zu, walls %d\n", digit,
                 track, code, g.KOLA, drive.legs_done, route.size(), drive.walls);
  return lap;
}

}  // namespace

int main() {
  struct Class {
    char digit;
    const char* name;
  };
  const Class classes[] = {{'3', "386"}, {'4', "486"}, {'5', "Pentium"}};
  const char* tracks[] = {"very easy", "easy", "dificult", "straight"};
  double table[4][3] = {};
  bool all_clean = true;
  for (int c = 0; c < 3; ++c) {
    for (int track = 1; track <= 4; ++track) {
      const Lap lap = one_lap(classes[c].digit, track);
      all_clean = all_clean && lap.clean;
      table[track - 1][c] = lap.seconds;
      std::printf("lap_%s_track%d_s %.2f\n", classes[c].name, track, lap.seconds);
    }
  }
  std::printf("\n| track | 386 | 486 | Pentium |\n|---|---|---|---|\n");
  for (int track = 0; track < 4; ++track)
    std::printf("| %d, %s | %.1f s | %.1f s | %.1f s |\n", track + 1, tracks[track],
                table[track][0], table[track][1], table[track][2]);
  return all_clean ? 0 : 1;
}
