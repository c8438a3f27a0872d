// The stretches of the game that the CPU figures measure, the same in every
// host: the intro's three scrolls, and five seconds of a race at gear 1. Each
// is a watcher to call at every wait of the clock; it measures the stretch
// with the meter and calls done() at its end. ready() is called at each wait
// of the stretch's screen before the measuring starts (the window's bench
// goes fullscreen there).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "core/machine.h"
#include "cpu_meter.h"
#include "intro_underlines.h"
#include "pacing_stages.h"
#include "platform/screen.h"
#include "turtles.h"

namespace cpu_stages {

using platform::Machine;
using Watcher = std::function<void(Machine&)>;
using Now = std::function<std::int64_t()>;

// The three scrolls of the intro: each from the end of the previous underline
// (the first from the first wait after the first frame: the window's opening
// is not the scroll's) to the first pixel of its own. shown() tells whether a
// frame went to the host. Run the program's UVOD.
inline Watcher intro(turtles::Turtles& program, bench::CpuMeter& meter, Now now,
                     std::function<bool()> shown, std::function<void()> ready,
                     std::function<void()> done) {
  return [&program, &meter, now, shown, ready, done, stage = 0](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::graphics || stage == 5 || !shown()) return;
    ready();
    const std::int64_t at = now();
    const game_test::Underline& u = game_test::kIntroUnderlines[stage / 2];
    if (stage % 2 == 0) {  // scroll stage/2 runs
      meter.start(at);
      if (m.screen.pixels().at(u.from, u.y) == u.colour) {
        meter.stop(at);
        if (++stage == 5) done();
      }
    } else if (program.J >= u.to) {  // its underline is drawn
      ++stage;
    }
  };
}

// Profile "3" and the Up key once: gear 1 at DEL 30. The field has no track,
// so the wrapping turtle goes on; five seconds measured after one to settle.
// Run the program's PLAYGAME.
inline Watcher race(turtles::Turtles& program, bench::CpuMeter& meter, Now now,
                    std::function<void()> ready, std::function<void()> done) {
  pacing::race_at_profile_3(program);
  return [&program, &meter, now, ready, done, set_at = std::int64_t{0}](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    ready();
    const std::int64_t at = now();
    if (set_at == 0) {
      m.keys.push(0, 72);  // Up: the first gear
      set_at = at;
      return;
    }
    if (at - set_at > 1'000'000'000LL) meter.start(at);
    if (at - set_at > 6'000'000'000LL) {
      meter.stop(at);
      if (program.RYCH != 1 || program.DEL != 30)
        std::fprintf(stderr, "the race ran at gear %d, DEL %d\n", program.RYCH, program.DEL);
      done();
    }
  };
}

}  // namespace cpu_stages
