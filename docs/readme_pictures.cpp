// readme_pictures: the README's pictures of the game, drawn by the game's own
// code in the headless host.
//
//   readme_pictures GAME_DIR OUT_DIR
//
// Plays one session of turtles from a fresh game folder (the run-time files
// copied from GAME_DIR, the 386 class): the title picture at the end of the
// intro, the menu as it first waits, two players' races on the straight track
// of one lap, driven in gear 1, and the table of times. Writes title.png,
// menu.png, race.png and times.png into OUT_DIR, each 640x480 as a window of
// that size shows it (the race's 320x200 field stretched over the 4:3 picture
// by the displays' sharp scaling). The virtual clock makes every run draw the
// same pixels.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/display.h"
#include "platform/picture.h"
#include "png/png_file.h"
#include "turtles.h"

namespace {

using game_test::Spot;
using platform::Frame;
using platform::HeadlessHost;
using platform::Machine;

constexpr int kWidth = 640, kHeight = 480;
constexpr double kIntroKeyMs = 20000;           // the intro has ended and waits by then
constexpr std::int64_t kRaceShotNs = 9'000'000'000;  // into the first race

std::uint8_t mix(std::uint8_t a, std::uint8_t b, int w) {
  return static_cast<std::uint8_t>((a * (256 - w) + b * w + 128) >> 8);
}

// The frame as a 640x480 window shows it.
Frame as_shown(const Frame& f) {
  if (f.width == kWidth && f.height == kHeight) return f;
  platform::display::ScaleAxis x, y;
  x.build(f.width, kWidth);
  y.build(f.height, kHeight);
  Frame out{kWidth, kHeight, std::vector<std::uint8_t>(kWidth * kHeight * 3)};
  for (int j = 0; j < kHeight; ++j) {
    const auto J = static_cast<std::size_t>(j);
    for (int i = 0; i < kWidth; ++i) {
      const auto I = static_cast<std::size_t>(i);
      for (int c = 0; c < 3; ++c) {
        const auto at = [&](int px, int py) {
          return f.rgb[static_cast<std::size_t>((py * f.width + px) * 3 + c)];
        };
        const std::uint8_t top = mix(at(x.a[I], y.a[J]), at(x.b[I], y.a[J]), x.w[I]);
        const std::uint8_t bottom = mix(at(x.a[I], y.b[J]), at(x.b[I], y.b[J]), x.w[I]);
        out.rgb[static_cast<std::size_t>((j * kWidth + i) * 3 + c)] = mix(top, bottom, y.w[J]);
      }
    }
  }
  return out;
}

struct Shots {
  Frame title, menu, race, times;
};

// Takes the menu as it is first drawn, the race a while after its turtle is
// first shown, and the table of times after each of its rows (the last is
// the whole table). Runs before the watchers that answer the screens.
game_test::Watcher take_shots(const HeadlessHost& host, Shots& shots) {
  return [&shots, feed = game_test::TextFeed(host), table = false,
          race_from = std::int64_t{-1}](Machine& m) mutable {
    feed.each_new([&](const platform::TextRecord& t) {
      if (t.x == 350 && t.y == 200 && shots.menu.rgb.empty()) shots.menu = platform::picture::compose(m);
      if (t.text == "Casy hracu : ") table = true;
      if (table && t.x == 450) shots.times = platform::picture::compose(m);
    });
    if (m.monitor() == platform::Monitor::field && m.field.turtle_shown()) {
      if (race_from < 0) race_from = m.now();
      if (shots.race.rgb.empty() && m.now() - race_from >= kRaceShotNs)
        shots.race = platform::picture::compose(m);
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: readme_pictures GAME_DIR OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[2];
  testing_support::GameDir dir;
  for (const char* file : {"egavga.bgi", "lcom.chr", "trip.chr"})
    std::filesystem::copy_file(std::filesystem::path(argv[1]) / file, dir / file,
                               std::filesystem::copy_options::overwrite_existing);
  dir.write("param.dat", "3");
  HeadlessHost::Options o;
  o.dir = dir.path();
  HeadlessHost host(o);
  Shots shots;
  host.at(kIntroKeyMs - 1, [&shots](Machine& m) { shots.title = platform::picture::compose(m); });
  host.key(kIntroKeyMs, ' ', 0x39);
  const Spot laps_down{170, 175}, track_up{110, 125}, players_up{110, 225}, play{300, 60},
      exit{260, 320};
  turtles::Turtles g;
  auto watch =
      game_test::watch({take_shots(host, shots),
                        game_test::click_menu(host, {laps_down, laps_down, track_up, track_up,
                                                     track_up, players_up, play, exit}),
                        game_test::answer_series(host, {game_test::kDrive, game_test::kDrive}),
                        game_test::autopilot()});
  int code = -1;
  try {
    code = platform::run(host, [&] { g.main(); }, {.observer = &watch});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "readme_pictures: %s\n", e.what());
  }
  if (code != 0 || g.TR != 4 || g.KOL != 1) {
    std::fprintf(stderr, "readme_pictures: the session went wrong (exit %d, track %d, laps %d)\n",
                 code, g.TR, g.KOL);
    return 1;
  }
  std::filesystem::create_directories(out);
  for (const auto& [name, frame] : {std::pair{"title.png", &shots.title},
                                    std::pair{"menu.png", &shots.menu},
                                    std::pair{"race.png", &shots.race},
                                    std::pair{"times.png", &shots.times}}) {
    if (frame->rgb.empty() || !platform::write_png_file(out / name, as_shown(*frame))) {
      std::fprintf(stderr, "readme_pictures: no %s written\n", name);
      return 1;
    }
  }
  return 0;
}
