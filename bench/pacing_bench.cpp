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
//   bench_pacing cpu-intro NAME   CPU of one core during the intro's three
//                        scrolls: "NAME <percent>"
//   bench_pacing cpu-race NAME    CPU of one core during a race at profile "3",
//                        gear 1, DEL 30, the turtle one pixel a step: "NAME <percent>"
// With BENCH_FULLSCREEN=1 the window is made fullscreen on the desktop first.
//
// Run in the game folder, on a display. The race runs on a field without a
// track (a track number none of the tracks has) so that nothing stops the
// turtle; the steps are the race's own, probes and guard included.
#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/machine.h"
#include "mouse2/mouse2.h"
#include "pacing_stages.h"
#include "platform/screen.h"
#include "platform/program.h"
#include "turtles.h"
#include "window/window_host.h"

namespace {

using platform::Machine;

// The window host, and its runs' watch at each wait.
struct WatchedHost : platform::WindowHost {
  WatchedHost() : WindowHost({.title = "bench_pacing"}, {}) {}
  pacing::Watch watch{*this};
};

std::int64_t cpu_ns() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ns = [](const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// CPU and real time over the intervals between start() and stop().
struct CpuMeter {
  std::int64_t cpu = 0, real = 0, cpu_at = -1, real_at = 0;
  void start(std::int64_t now) {
    if (cpu_at >= 0) return;
    cpu_at = cpu_ns();
    real_at = now;
  }
  void stop(std::int64_t now) {
    if (cpu_at < 0) return;
    cpu += cpu_ns() - cpu_at;
    real += now - real_at;
    cpu_at = -1;
  }
  double percent() const {
    return real > 0 ? 100.0 * static_cast<double>(cpu) / static_cast<double>(real) : 0;
  }
};

// The window fullscreen on the desktop, as F11 makes it, once it is open.
void fullscreen_once(WatchedHost& host) {
  static bool done = false;
  if (done || std::getenv("BENCH_FULLSCREEN") == nullptr) return;
  done = true;
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 8 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Time for the window manager and the first full frame.
  const std::int64_t until = host.now_ns() + 500'000'000;
  while (host.now_ns() < until) SDL_Delay(10), SDL_PumpEvents();
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (width != 1280 || height != 1024)
    std::fprintf(stderr, "bench_pacing: the window is %dx%d, not fullscreen\n", width, height);
}

void emit(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void intro(WatchedHost& host) { pacing::intro(host.watch, emit); }
void race(WatchedHost& host) { pacing::race(host.watch, emit); }

void series(WatchedHost& host) {
  turtles::Turtles program;
  program.HRAC = 1;
  host.watch.watcher = [&](Machine& m) {
    if (m.monitor() == platform::Monitor::field) program.KOLA = program.KOL;
  };
  mouse2::MOUSEISPRESENT();
  std::int16_t driver = platform::DETECT, mode = 0;
  platform::INITGRAPH(driver, mode, "");
  program.race_series();
}

// The three scrolls of the intro: each from the end of the previous underline
// (the first from the window's first wait) to the first pixel of its own.
void cpu_intro(WatchedHost& host, const char* name) {
  turtles::Turtles program;
  CpuMeter meter;
  int stage = 0;  // even: scroll stage/2 runs; odd: its underline
  host.watch.watcher = [&](Machine& m) {
    if (m.monitor() != platform::Monitor::graphics) return;
    fullscreen_once(host);
    const std::int64_t now = host.now_ns();
    const game_test::Underline& u = game_test::kIntroUnderlines[stage / 2];
    if (stage % 2 == 0) {
      meter.start(now);
      if (m.screen.pixels().at(u.from, u.y) == u.colour) {
        meter.stop(now);
        if (++stage == 5) {
          std::printf("%s %.2f\n", name, meter.percent());
          std::fflush(stdout);
          platform::exit_program(0);
        }
      }
    } else if (program.J >= u.to) {
      ++stage;
    }
  };
  mouse2::MOUSEISPRESENT();
  program.UVOD();
}

// Profile "3" and the Up key once: gear 1 at DEL 30. The field has no track,
// so the wrapping turtle goes on; five seconds measured after one to settle.
void cpu_race(WatchedHost& host, const char* name) {
  turtles::Turtles program;
  pacing::race_at_profile_3(program);
  CpuMeter meter;
  std::int64_t set_at = 0;
  host.watch.watcher = [&](Machine& m) {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    fullscreen_once(host);
    const std::int64_t now = host.now_ns();
    if (set_at == 0) {
      m.keys.push(0, 72);  // Up: the first gear
      set_at = now;
      return;
    }
    if (now - set_at > 1'000'000'000LL) meter.start(now);
    if (now - set_at > 6'000'000'000LL) {
      meter.stop(now);
      std::printf("%s %.2f\n", name, meter.percent());
      std::fflush(stdout);
      if (program.RYCH != 1 || program.DEL != 30)
        std::fprintf(stderr, "bench_pacing: the race ran at gear %d, DEL %d\n", program.RYCH,
                     program.DEL);
      platform::exit_program(0);
    }
  };
  program.PLAYGAME();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const char* name = argc > 2 ? argv[2] : "cpu_percent";
  if (what != "intro" && what != "race" && what != "series" && what != "cpu-intro" &&
      what != "cpu-race") {
    std::fprintf(stderr,
                 "usage: bench_pacing intro|race|series|cpu-intro NAME|cpu-race NAME   (in the "
                 "game folder, on a display)\n");
    return 2;
  }
  WatchedHost host;
  if (!host.settings.display) {
    std::fprintf(stderr, "bench_pacing: no display\n");
    return 2;
  }
  return platform::run(host,
                       [&] {
                         if (what == "intro") {
                           intro(host);
                         } else if (what == "race") {
                           race(host);
                         } else if (what == "series") {
                           series(host);
                         } else if (what == "cpu-intro") {
                           cpu_intro(host, name);
                         } else {
                           cpu_race(host, name);
                         }
                       },
                       {.observer = &host.watch});
}
