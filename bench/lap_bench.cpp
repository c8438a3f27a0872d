// One lap of each track at each processor class, as the game's table of times
// shows it: the whole game run in the headless host from a param.dat holding
// the class's digit, the menu set to one lap and the track, one race, the
// table read. The driver races as a player holding the up key would (the key
// repeating 25 times a second, as X repeats it by default) until the turtle
// is at its top speed, and turns at each corner of a route round the track at
// the end of the burst nearest the corner. Times are emulated time, which the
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
#include "turtles.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
using platform::Machine;

enum Heading { north = 0, east = 90, south = 180, west = 270 };

// Drive in this heading until the turtle's column (east, west) or row (north,
// south) reaches the corner, then turn a right angle: 'K' left, 'M' right.
struct Leg {
  Heading heading;
  int corner;
  char turn;
};

// From the start, left of the finish line and heading west, round to the line
// from its right side; each leg keeps to the middle of its corridor.
const std::vector<Leg> kRoutes[4] = {
    {{west, 75, 'M'},
     {north, 25, 'K'},
     {west, 25, 'K'},
     {south, 175, 'K'},
     {east, 75, 'K'},
     {north, 125, 'M'},
     {east, 150, 'M'},
     {south, 175, 'K'},
     {east, 230, 'K'},
     {north, 25, 'K'}},
    {{west, 75, 'M'},
     {north, 15, 'K'},
     {west, 15, 'K'},
     {south, 185, 'K'},
     {east, 74, 'K'},
     {north, 125, 'M'},
     {east, 150, 'M'},
     {south, 185, 'K'},
     {east, 302, 'K'},
     {north, 135, 'K'},
     {west, 228, 'M'},
     {north, 65, 'M'},
     {east, 302, 'K'},
     {north, 25, 'K'}},
    {{west, 75, 'M'},   {north, 15, 'K'},  {west, 25, 'K'},   {south, 82, 'M'},  {west, 10, 'K'},
     {south, 118, 'K'}, {east, 25, 'M'},   {south, 185, 'K'}, {east, 75, 'K'},   {north, 125, 'M'},
     {east, 130, 'M'},  {south, 160, 'M'}, {west, 112, 'K'},  {south, 185, 'K'}, {east, 230, 'K'},
     {north, 160, 'M'}, {east, 290, 'K'},  {north, 135, 'K'}, {west, 215, 'M'},  {north, 110, 'M'},
     {east, 250, 'K'},  {north, 90, 'K'},  {west, 215, 'M'},  {north, 65, 'M'},  {east, 300, 'K'},
     {north, 40, 'K'},  {west, 230, 'M'},  {north, 10, 'K'}},
    {{west, 15, 'K'},
     {south, 185, 'K'},
     {east, 305, 'K'},
     {north, 155, 'K'},
     {west, 45, 'M'},
     {north, 45, 'M'},
     {east, 75, 'M'},
     {south, 125, 'K'},
     {east, 105, 'K'},
     {north, 45, 'M'},
     {east, 140, 'M'},
     {south, 120, 'K'},
     {east, 305, 'K'},
     {north, 85, 'K'},
     {west, 175, 'M'},
     {north, 55, 'M'},
     {east, 305, 'K'},
     {north, 19, 'K'}},
};

constexpr std::int64_t kRepeat = 40'000'000;  // ns between two repeats of a held key

struct Drive {
  std::size_t legs_done = 0;
  int walls = 0;  // times a wall stopped the turtle
};

game_test::Watcher driver(const turtles::Turtles& g, const std::vector<Leg>& route, Drive& drive) {
  return [&g, &route, &drive, moving = false, up_at = std::int64_t{0}](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    if (moving && g.RYCH == 0) ++drive.walls;
    moving = g.RYCH > 0;
    // The up key held for as long as it still makes the turtle faster.
    if (!(g.RYCH == 5 && g.DEL <= g.NDEL) && m.now() >= up_at) {
      m.keys.push(0, game_test::kUp);
      up_at = m.now() + kRepeat;
    }
    if (drive.legs_done == route.size()) return;
    const Leg& leg = route[drive.legs_done];
    if (m.field.heading() != leg.heading) return;
    // The keys are read when the running burst has ended, so the turn comes
    // where the burst ends: at the end nearest the corner.
    const Spot s = game_test::turtle_spot(m);
    const bool across = leg.heading == east || leg.heading == west;
    const int sign = leg.heading == east || leg.heading == south ? 1 : -1;
    const int ahead = g.RYCH > g.P ? g.RYCH - g.P : 0;
    const int burst_end = (across ? s.col : s.row) + sign * ahead;
    if (sign * (burst_end - leg.corner) < -(g.RYCH - 1) / 2) return;
    for (int i = 0; i < 3; ++i) m.keys.push(static_cast<std::uint8_t>(leg.turn), 0);
    ++drive.legs_done;
  };
}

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
  game_test::watch(host,
                   {game_test::click_menu(host, clicks),
                    game_test::answer_series(host, {game_test::kDrive}), driver(g, route, drive)});
  int code = -1;
  try {
    code = platform::run(host, [&] { g.main(); });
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
