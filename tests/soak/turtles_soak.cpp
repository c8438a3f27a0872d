// The soak of turtles: seeded sessions of random keys, clicks and pointer moves,
// each several virtual minutes long, with the game's invariants watched at every
// tick of the clock: the settings in range, no race ending but by its laps or
// Esc, the laps done never above the laps set, nothing on the error stream,
// param.dat never touched, and an exit only with the credit line.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_tables.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "soak.h"
#include "turtles.h"

namespace {

using platform::Machine;
using platform::Monitor;

constexpr double kSessionMs = 4 * 60 * 1000;
constexpr std::uint32_t kFirstSeed = 1000;

// The menu's buttons; Play game and Info twice, so that Exit is rarer.
const std::vector<soak::Area> kMenu{
    game_tables::kMenuPlay,      game_tables::kMenuPlay,        game_tables::kMenuTrackUp,
    game_tables::kMenuTrackDown, game_tables::kMenuLapsUp,      game_tables::kMenuLapsDown,
    game_tables::kMenuPlayersUp, game_tables::kMenuPlayersDown, game_tables::kMenuInfo,
    game_tables::kMenuInfo,      game_tables::kMenuExit,
};

// What a player may have left in param.dat: each profile, with or without a
// line end, or something that names none.
std::string param_for(std::mt19937& rng) {
  switch (std::uniform_int_distribution<>(0, 7)(rng)) {
    case 0:
      return "3";
    case 1:
      return "4";
    case 2:
      return "5";
    case 3:
      return "4\r\n";
    case 4:
      return "5\x1a junk";
    case 5:
      return "";
    default: {
      std::string junk(std::uniform_int_distribution<std::size_t>(1, 400)(rng), ' ');
      for (char& c : junk) c = static_cast<char>(std::uniform_int_distribution<>(0, 255)(rng));
      return junk;
    }
  }
}

struct Tally {
  int sessions = 0, runs = 0, exits = 0, races = 0, finished = 0, previews = 0;
  double virtual_s = 0, racing_s = 0, preview_s = 0;
  int drives = 0, let_go = 0;
};

// Looks at the game at every tick; throws Broken at the first broken rule.
// Random keys never finish a race, so on the "straight" track the watcher
// takes the wheel: from the get-ready screen to the end of the race it mutes
// the script's keys and drives the laps itself in gear 1, as fast as gear 1
// goes. It lets go if the turtle ever hits a wall.
class Watcher {
 public:
  Watcher(const turtles::Turtles& g, const platform::HeadlessHost& host,
          std::shared_ptr<bool> keys_muted, Tally& tally)
      : g_(g),
        host_(host),
        texts_(host),
        muted_(std::move(keys_muted)),
        tally_(tally),
        kol_(g.KOL) {}

  void operator()(Machine& m) {
    texts_.each_new([&](const platform::TextRecord& t) {
      if (t.x == 450 && t.y == 200 && g_.TR == 4) take_the_wheel(m);
    });
    require(g_.TR >= 1 && g_.TR <= 4, "track out of range");
    require(g_.KOL >= 1 && g_.KOL <= 9, "laps out of range");
    require(g_.HRAC >= 1 && g_.HRAC <= 4, "players out of range");
    // The laps done belong to the latest race: a change of the laps set in
    // the menu afterwards may leave them above it until the next race.
    if (g_.KOL != kol_) kola_bounded_ = false, kol_ = g_.KOL;

    const bool field = m.monitor() == Monitor::field;
    const bool racing = field && m.field.turtle_shown();
    if (racing) {
      kola_bounded_ = true;
      require(g_.Z >= 1 && g_.Z <= g_.HRAC, "racing player out of range");
      require(g_.RYCH >= 0 && g_.RYCH <= 5, "gear out of range");
      require(g_.DEL >= 0 && g_.DEL < g_.MDEL + g_.ZV, "pause outside the profile's ladder");
      const int col = m.field.xcor() + platform::TurtleField::kOriginX;
      const int row = platform::TurtleField::kOriginY - m.field.ycor();
      require(col >= 0 && col < 320 && row >= 0 && row < 200, "turtle off the field");
    }
    require(g_.KOLA >= 0, "laps done below 0");
    if (kola_bounded_) require(g_.KOLA <= g_.KOL, "laps done above the laps set");
    if (driving_ && racing) drive(m);
    if (racing_ && !racing) {
      driving_ = *muted_ = false;
      require(g_.KOLA == g_.KOL || g_.C == 27, "race ended with laps to go and no Esc");
      ++tally_.races;
      tally_.finished += g_.KOLA == g_.KOL;
    }
    // A race's set-up shows the field without the turtle too, but goes on to
    // the race; a preview goes back to the graphics screen.
    if (previewing_ && !field) ++tally_.previews;
    const double dt = last_ns_ == 0 ? 0 : double(m.now() - last_ns_) / 1e9;
    if (racing) tally_.racing_s += dt;
    if (field && !racing) tally_.preview_s += dt;
    last_ns_ = m.now();
    racing_ = racing;
    previewing_ = field && !racing;
  }

 private:
  void require(bool ok, const char* what) const {
    if (ok) return;
    std::ostringstream s;
    s << what << " at " << host_.elapsed_ms() << " ms: TR " << g_.TR << " KOL " << g_.KOL
      << " HRAC " << g_.HRAC << " KOLA " << g_.KOLA << " Z " << g_.Z << " RYCH " << g_.RYCH
      << " DEL " << g_.DEL << " C " << int(g_.C);
    throw soak::Broken(s.str());
  }

  static constexpr std::uint8_t kUp = 72;

  void take_the_wheel(Machine& m) {
    driving_ = *muted_ = true;
    moving_ = false;
    ++tally_.drives;
    autopilot_ = game_test::autopilot();
    m.keys.clear();
    m.keys.push(0, kUp);  // the get-ready key: gear 1
  }

  void drive(Machine& m) {
    autopilot_(m);
    if (m.keys.pressed()) return;
    if (g_.RYCH == 0 && moving_) {  // off the route, into a wall: let go
      ++tally_.let_go;
      driving_ = *muted_ = false;
      return;
    }
    moving_ = g_.RYCH > 0;
    if (g_.RYCH == 1 && g_.DEL > g_.NDEL) m.keys.push(0, kUp);  // shorter pauses, same gear
  }

  const turtles::Turtles& g_;
  const platform::HeadlessHost& host_;
  game_test::TextFeed texts_;
  std::shared_ptr<bool> muted_;
  game_test::Watcher autopilot_;
  bool driving_ = false, moving_ = false;
  Tally& tally_;
  std::int16_t kol_;
  bool kola_bounded_ = true;
  bool racing_ = false, previewing_ = false;
  std::int64_t last_ns_ = 0;
};

// One session; returns what went wrong, empty when nothing did.
std::string session(std::uint32_t seed, Tally& tally) {
  std::mt19937 rng(seed);
  testing_support::GameDir dir;
  double used_ms = 0;
  int run = 0;
  ++tally.sessions;
  while (used_ms < kSessionMs) {
    ++run;
    const std::string param = param_for(rng);
    dir.write("param.dat", param);

    platform::HeadlessHost::Options options;
    options.dir = dir.path();
    const double left_ms = kSessionMs - used_ms;
    options.time_limit_ms = static_cast<std::int64_t>(left_ms) + 1;
    platform::HeadlessHost host(options);
    const auto muted = std::make_shared<bool>(false);
    soak::Script::Mix mix;
    mix.esc_in_100 = 15;  // races end by Esc; a few each session
    soak::Script(rng, kMenu, mix, muted).write(host, 0, left_ms);
    turtles::Turtles g;

    const std::string where = "run " + std::to_string(run) + ": ";
    const auto [code, timed_out, failure] = soak::run_program(
        host, [&g] { g.main(); }, Watcher(g, host, muted, tally));
    if (!failure.empty()) return where + failure;
    used_ms += std::max(host.elapsed_ms(), 1.0);
    ++tally.runs;

    if (!host.errors.empty()) return where + "error report: " + host.errors.front();
    if (dir.read("param.dat") != param) return where + "param.dat changed";
    if (timed_out) {
      if (!host.console.empty()) return where + "console output while running: " + host.console;
      continue;
    }
    ++tally.exits;
    if (code != 0) return where + "exit code " + std::to_string(code);
    if (!g.EX) return where + "ended without the Exit button";
    if (host.monitors.empty() || host.monitors.back() != Monitor::text)
      return where + "ended with the graphics screen still open";
    if (host.console != std::string(turtles::kClosingCredit) + "\n")
      return where + "console at the end: " + host.console;
  }
  tally.virtual_s += used_ms / 1000;
  return {};
}

class TurtlesSoak : public testing::TestWithParam<int> {};

TEST_P(TurtlesSoak, Shard) {
  Tally tally;
  if (!soak::run_shard("turtles", GetParam(), kFirstSeed,
                       [&](std::uint32_t seed) { return session(seed, tally); }))
    GTEST_SKIP() << "SOAK_SEED runs one session, in shard 0";
  std::cerr << "soak turtles: " << tally.sessions << " sessions, " << tally.virtual_s
            << " virtual s, " << tally.runs << " runs, " << tally.exits << " exits, " << tally.races
            << " races (" << tally.finished << " finished), " << tally.previews << " previews, "
            << tally.racing_s << " s racing, " << tally.preview_s << " s previewing, "
            << tally.drives << " drives, " << tally.let_go << " let go\n";
}

INSTANTIATE_TEST_SUITE_P(Soak, TurtlesSoak, testing::Range(0, soak::kShards));

}  // namespace
