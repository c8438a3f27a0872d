// A clip of a one-lap race of the game on the "straight" track, driven round by
// the tests' autopilot in gear 1 in the headless host: how long the clip takes
// to make, and its size. Prints "clip_virtual_s", "clip_real_s", "clip_kb" and
// "clip_kb_per_minute" lines.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game_test.h"
#include "gif/clip.h"
#include "headless/headless_host.h"
#include "turtles.h"

int main() {
  platform::HeadlessHost::Options options;
  options.time_limit_ms = 60LL * 60 * 1000;
  platform::HeadlessHost host(options);
  host.extended_key(100, game_test::kUp);
  game_test::watch(host, {game_test::autopilot()});

  turtles::Turtles program;
  program.TR = 4;
  program.KOL = 1;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("bench-clip-" + std::to_string(getpid()) + ".gif");
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const int code = platform::run_into_clip(host, [&] { program.PLAYGAME(); }, file, error);
  const double real =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!error.empty()) {
    std::fprintf(stderr, "bench_clip: %s\n", error.c_str());
    return 1;
  }
  const double virtual_s = host.elapsed_ms() / 1000.0;
  const double kb = static_cast<double>(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
  std::printf("clip_virtual_s %.1f\nclip_real_s %.3f\nclip_kb %.1f\nclip_kb_per_minute %.1f\n",
              virtual_s, real, kb, kb / (virtual_s / 60));
  return code == 0 && program.KOLA == 1 ? 0 : 1;
}
