// Recordings: what recording costs a race, how large a recording and its link
// are, and how fast a recording verifies. Whole sessions of the game in the
// headless host (intro, menu, a series on track 1 at the 486's pace driven by
// lap_driver.h, Exit), frames composed as the window composes them.
// Prints "record_*" and "verify_*" lines.
//
//   bench_record [FILE]   FILE: where the one-minute session's recording is
//                         written, for the browser's bench to verify and clip
//                         in the page's worker (bench/web_bench.py)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "deflate.h"
#include "game_dir.h"
#include "headless/headless_host.h"
#include "lap_driver.h"
#include "platform/recording.h"
#include "sessions/link.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
namespace record = platform::record;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

HeadlessHost::Options options(const testing_support::GameDir& dir) {
  HeadlessHost::Options o;
  o.dir = dir.path();
  o.time_limit_ms = 3 * 60 * 60 * 1000;
  return o;
}

struct Session {
  record::Recording recording;
  double cpu_s = 0;
  int code = -1;
};

// A session of a series of laps, recorded or not: on track 1 driven by the
// lap driver, or on the straight track 4 by the tests' autopilot in gear 1.
Session play(int laps, bool recorded, int track = 1) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost host(options(dir));
  host.key(500, 'x', 0x2d);  // ends the intro
  const Spot laps_down{170, 175}, laps_up{110, 175}, track_up{110, 125}, play{300, 60},
      exit{260, 320};
  std::vector<Spot> clicks(static_cast<std::size_t>(std::abs(laps - 3)),
                           laps < 3 ? laps_down : laps_up);
  clicks.insert(clicks.end(), static_cast<std::size_t>(track - 1), track_up);
  clicks.insert(clicks.end(), {play, exit});
  turtles::Turtles g;
  lap_driver::Drive drive;
  const auto& route = lap_driver::kRoutes[0];
  const auto lap = lap_driver::driver(g, route, drive);
  auto watch = game_test::watch({game_test::click_menu(host, clicks),
                                 game_test::answer_series(host, {game_test::kDrive}),
                                 track == 1 ? lap : game_test::autopilot()});
  // Frames are composed, as in the window.
  watch.frame = [](std::int64_t, const platform::Frame&) {};
  record::Recorder recorder("turtles", "bench");
  Session s;
  const double from = cpu_seconds();
  try {
    s.code = platform::run(host, [&] { g.main(); },
                           {.observer = &watch, .recorder = recorded ? &recorder : nullptr});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the session did not end: %s (track %d, laps %d, legs %zu, walls %d)\n",
                 e.what(), g.TR, g.KOL, drive.legs_done, drive.walls);
  }
  s.cpu_s = cpu_seconds() - from;
  if (g.KOLA != laps) std::fprintf(stderr, "the series ran %d laps of %d\n", g.KOLA, laps);
  s.recording = recorder.recording();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Recording's cost: the same session with and without it, in turns.
  std::vector<double> ratios;
  for (int i = 0; i < 9; ++i) {
    const double without = play(1, false).cpu_s;
    const double with = play(1, true).cpu_s;
    ratios.push_back(with / without);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("record_cpu_ratio %.3f\n", ratios[ratios.size() / 2]);

  const Session minute = play(1, true);
  const auto bytes = record::encode(minute.recording);
  const auto packed = platform::commands::deflate_raw(bytes);
  const auto link =
      packed ? platform::sessions::link(*packed, platform::sessions::kDefaultPage) : std::string();
  if (argc > 1) {
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "bench_record: cannot write %s\n", argv[1]);
      return 1;
    }
  }
  const auto series = record::series_of(minute.recording);
  std::printf(
      "record_session_s %.1f\nrecord_race_s %.2f\nrecord_bytes %zu\nrecord_link_chars %zu\n",
      static_cast<double>(minute.recording.length_ns) / 1e9,
      series.empty() ? 0.0 : series[0].times.at(0) / 100.0, bytes.size(), link.size());

  // A nine-lap series, verified as --verify does: replayed headless, every
  // picture composed and checked against the digest.
  const Session nine = play(9, true, 4);
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost::Options o = options(dir);
  o.time_limit_ms = 31LL * 24 * 3600 * 1000;
  HeadlessHost host(o);
  record::Replayer replayer(nine.recording);
  turtles::Turtles g;
  const auto start = std::chrono::steady_clock::now();
  platform::run(host, [&] { g.main(); }, {.replayer = &replayer});
  const double real =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double length = static_cast<double>(nine.recording.length_ns) / 1e9;
  std::printf(
      "verify_nine_laps_s %.1f\nverify_real_s %.4f\nverify_speedup %.0f\nverify_matched %d\n",
      length, real, length / real, replayer.matched() ? 1 : 0);
  std::printf("verify_frames %llu\nverify_bytes %zu\n",
              static_cast<unsigned long long>(nine.recording.digest.frames),
              record::encode(nine.recording).size());
  return replayer.matched() ? 0 : 1;
}
