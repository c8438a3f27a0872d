// The benchmarks' driver of a lap: it races as a player holding the up key
// would (the key repeating 25 times a second, as X repeats it by default) until
// the turtle is at its top speed, and turns at each corner of a route round the
// track at the end of the burst nearest the corner, its keys handed in as a
// host hands them in.
#pragma once

#include <cstdint>
#include <vector>

#include "game_test.h"
#include "turtles.h"

namespace lap_driver {

using game_test::Spot;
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
inline const std::vector<Leg> kRoutes[4] = {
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

inline game_test::Watcher driver(const turtles::Turtles& g, const std::vector<Leg>& route,
                                 Drive& drive) {
  return [&g, &route, &drive, moving = false, up_at = std::int64_t{0}](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    if (moving && g.RYCH == 0) ++drive.walls;
    moving = g.RYCH > 0;
    // The up key held for as long as it still makes the turtle faster.
    if (!(g.RYCH == 5 && g.DEL <= g.NDEL) && m.now() >= up_at) {
      platform::input::key(m, 0, game_test::kUp);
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
    for (int i = 0; i < 3; ++i) platform::input::key(m, static_cast<std::uint8_t>(leg.turn), 0);
    ++drive.legs_done;
  };
}

}  // namespace lap_driver
