// Figures of the window host, each printed as "name value" lines:
//   bench_window poll-mouse SECONDS   CPU share of LBPRESSED polled without pause
//   bench_window poll-keys SECONDS    CPU share of KEYPRESSED polled without pause
//   bench_window delay                DELAY(3) 461 times: real time over the ideal
//   bench_window turtle               FORWD(1) at TURTLEDELAY(50), 200 steps: the same
//   bench_window latency              waits for clicks as a menu does and prints
//                                     "pressed NS" / "released NS": the monotonic
//                                     time of the first LBPRESSED answer showing each
//                                     change (for programs_bench.py, which clicks)
// Run in the game folder (INITGRAPH reads its driver file there), on a display.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/field.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/program.h"
#include "window/window_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void open_screen() {
  std::int16_t driver = platform::DETECT, mode = 0;
  if (!mouse2::MOUSEISPRESENT() || platform::INITGRAPH(driver, mode, "") != platform::GROK) {
    std::fprintf(stderr, "bench_window: no display (run it on one, in the game folder)\n");
    platform::exit_program(2);
  }
  platform::SETFILLSTYLE(platform::SOLIDFILL, platform::BLUE);
  platform::BAR(0, 0, 639, 479);
  mouse2::SHOWPOINTER();
  platform::DELAY(500);  // the window is up and shown before measuring
}

template <class Poll>
void cpu_of(const char* name, double seconds, Poll poll) {
  open_screen();
  const auto start = Clock::now();
  const double cpu = cpu_seconds();
  long calls = 0;
  while (since(start) < seconds) {
    poll();
    ++calls;
  }
  std::printf("%s_cpu_percent %.2f\n%s_calls %ld\n", name,
              100.0 * (cpu_seconds() - cpu) / since(start), name, calls);
}

void delay_ratio() {
  open_screen();
  const auto start = Clock::now();
  for (int i = 0; i < 461; ++i) platform::DELAY(3);
  std::printf("delay_ratio %.4f\n", since(start) / 1.383);
}

void turtle_ratio() {
  open_screen();
  platform::GRAPHCOLORMODE();
  platform::WRAP();
  platform::SHOWTURTLE();
  platform::TURTLEDELAY(50);
  const auto start = Clock::now();
  for (int i = 0; i < 200; ++i) platform::FORWD(1);
  std::printf("turtle_ratio %.4f\n", since(start) / 10.0);
}

void latency() {
  open_screen();
  std::printf("ready\n");
  std::fflush(stdout);
  bool pressed = false;
  for (;;) {
    if (mouse2::LBPRESSED() == pressed) continue;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    pressed = !pressed;
    std::printf("%s %lld\n", pressed ? "pressed" : "released",
                static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 10.0;
  return platform::run_in_window({.title = "bench_window"}, [&] {
    if (what == "poll-mouse") {
      cpu_of("poll_mouse", seconds, [] { return mouse2::LBPRESSED(); });
    } else if (what == "poll-keys") {
      cpu_of("poll_keys", seconds, [] { return platform::KEYPRESSED(); });
    } else if (what == "delay") {
      delay_ratio();
    } else if (what == "turtle") {
      turtle_ratio();
    } else if (what == "latency") {
      latency();
    } else {
      std::fprintf(
          stderr,
          "usage: bench_window poll-mouse|poll-keys [SECONDS] | delay | turtle | latency\n");
      platform::exit_program(2);
    }
    std::fflush(stdout);
  });
}
