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
//                        (both recorded, as the delivered programs are; the
//                        stretches as cpu_stages.h has them, measured as
//                        cpu_meter.h does)
// With BENCH_FULLSCREEN=1 the window is made fullscreen on the desktop first.
//
// Run in the game folder, on a display. The race runs on a field without a
// track (a track number none of the tracks has) so that nothing stops the
// turtle; the steps are the race's own, probes and guard included.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/machine.h"
#include "cpu_stages.h"
#include "mouse2/mouse2.h"
#include "pacing_stages.h"
#include "platform/program.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "turtles.h"
#include "window/window_host.h"

namespace {

using platform::Machine;

// The window host, and its runs' watch at each wait.
struct WatchedHost : platform::WindowHost {
  WatchedHost() : WindowHost({.title = "bench_pacing"}, {}) {}
  pacing::Watch watch{*this};
};

// The window fullscreen on the desktop, as F11 makes it, once it is open.
void fullscreen_once(WatchedHost& host) {
  static bool done = std::getenv("BENCH_FULLSCREEN") == nullptr;
  if (done) return;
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

// The CPU of a stretch (cpu_stages.h), recorded as the delivered programs
// record their sessions: "NAME <percent>".
void cpu(WatchedHost& host, const std::string& what, const char* name) {
  turtles::Turtles program;
  bench::CpuMeter meter;
  const auto now = [&host] { return host.now_ns(); };
  const auto ready = [&host] { fullscreen_once(host); };
  const auto done = [&] {
    std::printf("%s %.2f\n", name, meter.percent());
    std::fflush(stdout);
    platform::exit_program(0);
  };
  if (what == "cpu-intro") {
    const auto shown = [&host] { return host.watch.frames > 0; };
    host.watch.watcher = cpu_stages::intro(program, meter, now, shown, ready, done);
    mouse2::MOUSEISPRESENT();
    program.UVOD();
  } else {
    host.watch.watcher = cpu_stages::race(program, meter, now, ready, done);
    program.PLAYGAME();
  }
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
  // The CPU's stretches are recorded, as the delivered programs record theirs.
  platform::record::Recorder recorder("turtles", "bench");
  const bool cpu_stretch = what == "cpu-intro" || what == "cpu-race";
  return platform::run(
      host,
      [&] {
        if (what == "intro") {
          intro(host);
        } else if (what == "race") {
          race(host);
        } else if (what == "series") {
          series(host);
        } else {
          cpu(host, what, name);
        }
      },
      {.observer = &host.watch, .recorder = cpu_stretch ? &recorder : nullptr});
}
