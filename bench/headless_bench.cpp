// The headless host's speed: a nine-lap race of the game on the "straight"
// track, driven round by the tests' autopilot in gear 1, in virtual time.
// Prints "race_laps", "race_virtual_s", "race_real_s" and "race_speedup" lines.
#include <chrono>
#include <cstdio>

#include "game_test.h"
#include "headless/headless_host.h"
#include "turtles.h"

int main() {
  platform::HeadlessHost::Options options;
  options.time_limit_ms = 60LL * 60 * 1000;
  platform::HeadlessHost host(options);
  host.extended_key(100, game_test::kUp);
  auto watch = game_test::watch({game_test::autopilot()});

  turtles::Turtles program;
  program.TR = 4;
  program.KOL = 9;
  const auto start = std::chrono::steady_clock::now();
  const int code = platform::run(host, [&] { program.PLAYGAME(); }, {.observer = &watch});
  const double real =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double virtual_s = host.elapsed_ms() / 1000.0;
  std::printf(
      "race_exit_code %d\nrace_laps %d\nrace_virtual_s %.1f\nrace_real_s %.4f\n"
      "race_speedup %.0f\n",
      code, program.KOLA, virtual_s, real, virtual_s / real);
  return code == 0 && program.KOLA == 9 ? 0 : 1;
}
