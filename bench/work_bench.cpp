// The game's own work on the stretches of the window's CPU figures, in the
// headless host: the same program, recorded and with every frame composed as
// the window host has them, with nothing presented. Its CPU against virtual
// time is what the window's figure costs without the presenting.
//
//   bench_work cpu-intro NAME   the intro's three scrolls: "NAME <percent>"
//   bench_work cpu-race NAME    a race at profile "3", gear 1, DEL 30: "NAME <percent>"
//
// Run in the game folder.
#include <cstdio>
#include <exception>
#include <string>

#include "cpu_stages.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/program.h"
#include "platform/recording.h"
#include "turtles.h"
#include "watch.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const char* name = argc > 2 ? argv[2] : "cpu_percent";
  if (what != "cpu-intro" && what != "cpu-race") {
    std::fprintf(stderr, "usage: bench_work cpu-intro NAME|cpu-race NAME   (in the game folder)\n");
    return 2;
  }
  platform::HeadlessHost host;
  int frames = 0;  // every frame composed, and counted
  testing_support::Watch watch;
  watch.frame = [&frames](std::int64_t, const platform::Frame&) { ++frames; };
  platform::record::Recorder recorder("turtles", "bench");
  turtles::Turtles program;
  bench::CpuMeter meter;
  const auto now = [&host] { return host.now_ns(); };
  const auto done = [&] {
    std::printf("%s %.4f\n", name, meter.percent());
    std::fflush(stdout);
    platform::exit_program(0);
  };
  const bool intro = what == "cpu-intro";
  const auto shown = [&frames] { return frames > 0; };
  watch.tick = intro ? cpu_stages::intro(
                           program, meter, now, shown, [] {}, done)
                     : cpu_stages::race(
                           program, meter, now, [] {}, done);
  try {
    return platform::run(host,
                         [&] {
                           if (intro) {
                             mouse2::MOUSEISPRESENT();
                             program.UVOD();
                           } else {
                             program.PLAYGAME();
                           }
                         },
                         {.observer = &watch, .recorder = &recorder});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_work: the run did not end: %s\n", e.what());
    return 1;
  }
}
