// The game's intro underlines and race steps, timed from inside a host: the
// stages that bench_pacing (the window) and the browser's pacing module share.
// Watch: the run's observer, with a watcher called at each wait of the
// clock, before it waits, and resumed_ns, when the last wait returned.
//
// A stage is timed from the moment the program went on after the wait in which
// it drew the stage's first pixel or step, to the same moment for its last one.
// Each result is one line "name measured ideal", in milliseconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/machine.h"
#include "intro_underlines.h"
#include "mouse2/mouse2.h"
#include "platform/observer.h"
#include "platform/program.h"
#include "turtles.h"

namespace pacing {

using platform::Machine;

// The watcher at each wait, before it waits; a key it gives to a program
// waiting for one is taken at once.
struct Watch : platform::Observer {
  explicit Watch(platform::Host& h) : host(h) {}
  platform::Host& host;
  std::function<void(Machine&)> watcher;
  std::int64_t resumed_ns = 0;  // when the last wait returned: the program went on from there

  void on_clock_wait(Machine& m) override {
    if (watcher) watcher(m);
  }
  bool on_input_wait(Machine& m) override {
    if (watcher) watcher(m);
    return true;
  }
  void on_resume(Machine&) override { resumed_ns = host.now_ns(); }
  void on_frame(Machine&, std::int64_t, const platform::Frame&) override { ++frames; }
  int frames = 0;  // presented so far
};

inline double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

inline void intro(Watch& host, const std::function<void(const std::string&)>& emit) {
  turtles::Turtles program;
  std::int64_t first[3] = {}, last[3] = {};
  // The first pixel stays on the screen; the last one may be painted over
  // before the next wait, so its end is read from J, the underline's x, which
  // only grows until the next stage sets it anew or leaves it past the end.
  host.watcher = [&](Machine& m) {
    const auto& screen = m.screen.pixels();
    for (int i = 0; i < 3; ++i) {
      const game_test::Underline& u = game_test::kIntroUnderlines[i];
      if (first[i] == 0 && screen.at(u.from, u.y) == u.colour) first[i] = host.resumed_ns;
      if (first[i] != 0 && last[i] == 0 && program.J >= u.to) last[i] = host.resumed_ns;
    }
    if (last[2] != 0) {
      // Pixel to pixel spans one pause fewer than the underline has pixels.
      for (int i = 0; i < 3; ++i) {
        const game_test::Underline& u = game_test::kIntroUnderlines[i];
        const int pixels = u.to - u.from + 1;
        char line[64];
        std::snprintf(line, sizeof line, "underline_%d_ms %.2f %d", i + 1,
                      ms(last[i] - first[i]) * pixels / (pixels - 1), 3 * pixels);
        emit(line);
      }
      platform::exit_program(0);
    }
  };
  mouse2::MOUSEISPRESENT();
  program.UVOD();
}

// The race of the CPU figures: profile "3" (its pauses), on a field without a
// track (a track number none has), so that the wrapping turtle goes on, nine
// laps. The Up key then puts it in gear 1 at DEL 30.
inline void race_at_profile_3(turtles::Turtles& program) {
  program.MDEL = 30;
  program.NDEL = 5;
  program.ZV = 1;
  program.DEL = program.NDEL;
  program.TR = 0;
  program.KOL = 9;
}

// Step pauses of profile "4": on entering each gear, and the lowest in each.
struct Gear {
  std::int16_t gear, del;
};
inline constexpr Gear kGears[] = {{1, 180}, {2, 174}, {3, 168}, {4, 162}, {5, 156},
                                  {1, 50},  {2, 49},  {3, 48},  {4, 47},  {5, 46}};
inline constexpr int kSteps = 16;  // timed steps in each gear

inline void race(Watch& host, const std::function<void(const std::string&)>& emit) {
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
        char line[64];
        std::snprintf(line, sizeof line, "step_gear%d_del%d_ms %.3f %d", g.gear, g.del,
                      ms(host.resumed_ns - start) / kSteps, g.del);
        emit(line);
        m.keys.push(27, 1);
      }
    };
    program.PLAYGAME();
  }
}

}  // namespace pacing
