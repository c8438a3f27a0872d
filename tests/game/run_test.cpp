// One whole run as a player makes it: the intro skipped by a key, the menu set
// to two players, one lap, the straight track, a series driven round the track,
// the table read, Exit and the credit line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_dir.h"
#include "game_test.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
using platform::Monitor;

TEST(WholeRun, IntroMenuSeriesTableExit) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost::Options o;
  o.dir = dir.path();
  o.time_limit_ms = 60 * 60 * 1000;
  HeadlessHost host(o);
  host.key(500, 'x', 0x2d);
  const Spot players_up{110, 225}, laps_down{170, 175}, track_down{170, 125}, play{300, 60},
      exit{260, 320};
  auto watch = game_test::watch(
      {game_test::click_menu(host, {players_up, laps_down, laps_down, track_down, play, exit}),
       game_test::answer_series(host, {game_test::kDrive, game_test::kDrive}),
       game_test::autopilot()});
  turtles::Turtles g;
  const int code = platform::run(host, [&] { g.main(); }, {.observer = &watch});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.console, std::string(turtles::kClosingCredit) + "\n");
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(g.HRAC, 2);
  EXPECT_EQ(g.KOL, 1);
  EXPECT_EQ(g.TR, 4);
  EXPECT_EQ(g.KOLA, 1);

  // The table as drawn: two rows, each the player's time.
  std::vector<std::vector<std::string>> rows;
  bool table = false;
  int get_ready = 0;
  for (const auto& t : host.texts) {
    get_ready += t.text == "Pripravi se hrac ";
    if (t.text == "Casy hracu : ") table = true;
    if (t.text == "      Play game") table = false;
    if (!table || t.y < 100) continue;
    if (t.x == 150) rows.emplace_back();
    if (!rows.empty()) rows.back().push_back(t.text);
  }
  EXPECT_EQ(get_ready, 2);
  ASSERT_EQ(rows.size(), 2u);
  for (int z = 1; z <= 2; ++z) {
    const turtles::CAS& c = g.H[z];
    EXPECT_EQ(rows[static_cast<std::size_t>(z - 1)],
              (std::vector<std::string>{std::to_string(c.H), std::to_string(c.M),
                                        std::to_string(c.S), std::to_string(c.S1)}));
    // The same drive round the same track takes the same time.
    EXPECT_EQ(c.M * 6000 + c.S * 100 + c.S1, g.H[1].M * 6000 + g.H[1].S * 100 + g.H[1].S1);
    EXPECT_GE(c.M, 5);
  }
  // Graphics, the two races on the field with the screen reopened after each,
  // and the text mode at the end.
  std::vector<Monitor> expected{Monitor::graphics, Monitor::graphics, Monitor::field,
                                Monitor::graphics, Monitor::field,    Monitor::graphics,
                                Monitor::text};
  EXPECT_EQ(host.monitors, expected);
}

}  // namespace
