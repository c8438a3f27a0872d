// Pacing of the game's own code in the window host, timed from inside the host:
// every wait of the clock is watched, and a stage is timed from the moment the
// program went on after the wait in which it drew the stage's first pixel or
// step, to the same moment for its last one.
//
//   bench_pacing intro   the intro's three underlines: "underline_<n>_ms <measured> <ideal>"
//   bench_pacing race    a race step at each gear's pause of profile "4":
//                        "step_gear<g>_del<d>_ms <measured> <ideal>"
//   bench_pacing series  a series of one race, for programs_bench.py to watch
//                        from outside: the get-ready screen waits for its key,
//                        the race ends at once as if its laps were run, and the
//                        table of times waits for a key; prints nothing
//
// Run in the game folder, on a display. The race runs on a field without a
// track (a track number none of the tracks has) so that nothing stops the
// turtle; the steps are the race's own, probes and guard included.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/machine.h"
#include "mouse2/mouse2.h"
#include "platform/screen.h"
#include "turtles.h"
#include "window/window_host.h"

namespace {

using platform::Machine;

// The window host with a watcher called at each wait, before it waits.
class WatchedHost : public platform::WindowHost {
 public:
  WatchedHost() : WindowHost("bench_pacing") {}
  std::function<void(Machine&)> watcher;
  // When the last wait returned: the program went on from there.
  std::int64_t resumed_ns = 0;

  void wait_until(Machine& m, std::int64_t deadline_ns) override {
    if (watcher) watcher(m);
    WindowHost::wait_until(m, deadline_ns);
    resumed_ns = now_ns();
  }
};

double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The intro's underlines: (y, first x, last x, colour).
struct Underline {
  int y, from, to, colour;
};
constexpr Underline kUnderlines[] = {{180, 100, 560, 12}, {280, 190, 490, 2}, {380, 220, 440, 14}};

void intro(WatchedHost& host) {
  turtles::Turtles program;
  std::int64_t first[3] = {}, last[3] = {};
  // The first pixel stays on the screen; the last one may be painted over
  // before the next wait, so its end is read from J, the underline's x, which
  // only grows until the next stage sets it anew or leaves it past the end.
  host.watcher = [&](Machine& m) {
    const auto& screen = m.screen.pixels();
    for (int i = 0; i < 3; ++i) {
      const Underline& u = kUnderlines[i];
      if (first[i] == 0 && screen.at(u.from, u.y) == u.colour) first[i] = host.resumed_ns;
      if (first[i] != 0 && last[i] == 0 && program.J >= u.to) last[i] = host.resumed_ns;
    }
    if (last[2] != 0) {
      // Pixel to pixel spans one pause fewer than the underline has pixels.
      for (int i = 0; i < 3; ++i) {
        const int pixels = kUnderlines[i].to - kUnderlines[i].from + 1;
        std::printf("underline_%d_ms %.2f %d\n", i + 1,
                    ms(last[i] - first[i]) * pixels / (pixels - 1), 3 * pixels);
      }
      std::fflush(stdout);
      platform::exit_program(0);
    }
  };
  mouse2::MOUSEISPRESENT();
  program.UVOD();
}

// Step pauses of profile "4": on entering each gear, and the lowest in each.
struct Gear {
  std::int16_t gear, del;
};
constexpr Gear kGears[] = {{1, 180}, {2, 174}, {3, 168}, {4, 162}, {5, 156},
                           {1, 50},  {2, 49},  {3, 48},  {4, 47},  {5, 46}};
constexpr int kSteps = 16;  // timed steps in each gear

void race(WatchedHost& host) {
  turtles::Turtles program;  // its profile is the 486's, profile "4"
  program.TR = 0;
  program.KOL = 9;
  for (const Gear& g : kGears) {
    // Once the race stands ready: the gear and the pause set, and a key that
    // makes the race hand the pause to the turtle. Then every step timed.
    bool set = false;
    int steps = -1;
    std::int64_t last_x = 0, start = 0;
    host.watcher = [&](Machine& m) {
      if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
      if (!set) {
        program.RYCH = g.gear;
        program.DEL = g.del;
        m.keys.push('x', 0x2d);
        set = true;
        last_x = m.field.x();
        return;
      }
      if (m.field.x() == last_x || steps >= kSteps) return;
      last_x = m.field.x();
      if (++steps == 0) start = host.resumed_ns;
      if (steps == kSteps) {
        std::printf("step_gear%d_del%d_ms %.3f %d\n", g.gear, g.del,
                    ms(host.resumed_ns - start) / kSteps, g.del);
        std::fflush(stdout);
        m.keys.push(27, 1);
      }
    };
    program.PLAYGAME();
  }
}

void series(WatchedHost& host) {
  turtles::Turtles program;
  program.HRAC = 1;
  host.watcher = [&](Machine& m) {
    if (m.monitor() == platform::Monitor::field) program.KOLA = program.KOL;
  };
  mouse2::MOUSEISPRESENT();
  std::int16_t driver = platform::DETECT, mode = 0;
  platform::INITGRAPH(driver, mode, "");
  program.race_series();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what != "intro" && what != "race" && what != "series") {
    std::fprintf(stderr,
                 "usage: bench_pacing intro|race|series   (in the game folder, on a display)\n");
    return 2;
  }
  WatchedHost host;
  if (!host.has_display()) {
    std::fprintf(stderr, "bench_pacing: no display\n");
    return 2;
  }
  return platform::run(host, [&] {
    if (what == "intro") {
      intro(host);
    } else if (what == "race") {
      race(host);
    } else {
      series(host);
    }
  });
}
