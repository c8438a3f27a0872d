// The race series: a get-ready screen and a timed race per player, then the
// table of times, row by row, only when the last race ran all its laps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_dir.h"
#include "game_test.h"
#include "platform/screen.h"

namespace {

using game_test::kDrive;
using game_test::Key;
using game_test::kQuit;
using game_test::Watcher;
using platform::HeadlessHost;
using platform::Machine;
using platform::TextRecord;

// A series on the straight track, one lap a race, the autopilot driving.
struct Series {
  testing_support::GameDir dir;
  HeadlessHost host;
  turtles::Turtles g;
  std::vector<Watcher> watchers;
  bool key_waiting = false;

  Series(int players, std::vector<Key> get_ready, double answer_after_ms = 10)
      : host(options(dir)) {
    g.TR = 4;
    g.KOL = 1;
    g.HRAC = static_cast<std::int16_t>(players);
    watchers.push_back(game_test::answer_series(host, std::move(get_ready), answer_after_ms));
    watchers.push_back(game_test::autopilot());
  }
  static HeadlessHost::Options options(const testing_support::GameDir& d) {
    HeadlessHost::Options o;
    o.dir = d.path();
    o.time_limit_ms = 60 * 60 * 1000;
    return o;
  }
  void run() {
    auto watch = game_test::watch(watchers);
    EXPECT_EQ(platform::run(host,
                            [this] {
                              g.GD = 0;
                              platform::INITGRAPH(g.GD, g.GM, "");
                              g.race_series();
                              key_waiting = platform::machine().keys.pressed();
                            },
                            {.observer = &watch}),
              0);
  }
  std::vector<std::string> texts_at(int x, int y) const {
    std::vector<std::string> out;
    for (const auto& t : host.texts)
      if (t.x == x && t.y == y) out.push_back(t.text);
    return out;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& t : host.texts) n += t.text == text;
    return n;
  }
  // The rows of the table as drawn: the four numbers of each, in order.
  std::vector<std::vector<std::string>> table() const {
    std::vector<std::vector<std::string>> rows;
    bool on = false;
    for (const auto& t : host.texts) {
      if (t.text == "Casy hracu : ") on = true, rows.clear();
      if (!on || t.y < 100) continue;
      if (t.x == 150) rows.emplace_back();
      if (!rows.empty()) rows.back().push_back(t.text);
    }
    return rows;
  }
  std::vector<std::string> shown(int player) const {
    const turtles::CAS& c = g.H[player];
    return {std::to_string(c.H), std::to_string(c.M), std::to_string(c.S), std::to_string(c.S1)};
  }
  double seconds(int player) const {
    const turtles::CAS& c = g.H[player];
    return c.H * 3600.0 + c.M * 60.0 + c.S + c.S1 / 100.0;
  }
};

TEST(Series, OnePlayer) {
  Series s(1, {kDrive});
  s.run();
  EXPECT_EQ(s.count("Pripravi se hrac "), 1);
  EXPECT_EQ(s.texts_at(450, 200), std::vector<std::string>{"1"});
  EXPECT_EQ(s.g.KOLA, 1);
  EXPECT_EQ(s.table(), (std::vector<std::vector<std::string>>{s.shown(1)}));
  EXPECT_GT(s.seconds(1), 60);  // a lap of the straight track in gear 1
  EXPECT_TRUE(s.key_waiting);   // the key that ended the table stays
  // The get-ready text in yellow, font 8 size 4, over the title picture.
  for (const auto& t : s.host.texts) {
    if (t.text != "Pripravi se hrac ") continue;
    EXPECT_EQ(t.x, 100);
    EXPECT_EQ(t.y, 200);
    EXPECT_EQ(t.colour, 14);
    EXPECT_EQ(t.font, 8);
    EXPECT_EQ(t.size, 4);
  }
  const auto& f = s.host.final_frame;
  ASSERT_EQ(f.width, 640);
  // The heading's bar and the row's bar in red (with the numbers on them).
  EXPECT_EQ(f.pixel(425, 45), 0xAA0000u);
  EXPECT_EQ(f.pixel(535, 145), 0xAA0000u);
  EXPECT_EQ(f.pixel(535, 151), 0x0000AAu);  // the blue below it
}

TEST(Series, EscAtTheGetReadyScreenTimesOnlyTheSetUp) {
  Series s(1, {kQuit});
  s.run();
  EXPECT_EQ(s.g.KOLA, 0);
  EXPECT_LT(s.seconds(1), 2.0);
  EXPECT_GT(s.seconds(1), 0.0);
  // No table, and nothing waited for a key.
  EXPECT_EQ(s.count("Casy hracu : "), 1);
  EXPECT_TRUE(s.table().empty());
  EXPECT_FALSE(s.key_waiting);
}

TEST(Series, WhoseEscDecidesTheTable) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::size_t rows;
  };
  const std::vector<Case> cases{
      {"the last player quits: no table at all", {kDrive, kQuit}, 0},
      {"an earlier player quits, the last completes: every row", {kQuit, kDrive}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Series s(2, c.keys);
    s.run();
    EXPECT_EQ(s.texts_at(450, 200).front(), "1");
    EXPECT_EQ(s.count("Pripravi se hrac "), 2);
    const auto table = s.table();
    ASSERT_EQ(table.size(), c.rows);
    for (std::size_t z = 1; z <= c.rows; ++z) EXPECT_EQ(table[z - 1], s.shown(static_cast<int>(z)));
    // Both races were timed.
    EXPECT_LT(s.seconds(c.keys[0].character == game_test::kEsc ? 1 : 2), 2.0);
    EXPECT_GT(s.seconds(c.keys[0].character == game_test::kEsc ? 2 : 1), 60.0);
  }
}

TEST(Series, AWaitAtTheGetReadyScreenIsNotTimed) {
  // The same series answered at once and by a slow player, five seconds after
  // each get-ready screen appeared: the same times in the table.
  std::vector<std::vector<std::vector<std::string>>> tables;
  for (const double answer_after_ms : {10.0, 5000.0}) {
    SCOPED_TRACE(answer_after_ms);
    Series s(2, {kQuit, kDrive}, answer_after_ms);
    s.run();
    tables.push_back(s.table());
    ASSERT_EQ(tables.back().size(), 2u);
    EXPECT_LT(s.seconds(1), 2.0);
  }
  EXPECT_EQ(tables[1], tables[0]);
}

TEST(Series, TimeIsShownAsPlainNumbers) {
  Series s(1, {kDrive});
  // Keep the clock at 1:05.07 once the lap is done, so the race's end reads it.
  s.watchers.push_back([&](Machine& m) {
    if (s.g.KOLA == s.g.KOL && m.monitor() == platform::Monitor::field)
      m.set_time_of_day((65'070 + 1) * 1'000'000LL);
  });
  s.run();
  EXPECT_EQ(s.texts_at(150, 100), std::vector<std::string>{"0"});
  EXPECT_EQ(s.texts_at(250, 100), std::vector<std::string>{"1"});
  EXPECT_EQ(s.texts_at(350, 100), std::vector<std::string>{"5"});
  EXPECT_EQ(s.texts_at(450, 100), std::vector<std::string>{"7"});
}

TEST(Series, KeysLeftFromARaceAreDrainedBeforeTheNextWait) {
  // Keys typed in each race's last burst are unread when it ends; the next
  // get-ready screen and the table's first row still wait for the answer that
  // comes a second after they appeared.
  Series s(2, {kDrive, kDrive}, 1000);
  std::vector<double> waits, races;  // when each wait and each race began
  game_test::TextFeed feed(s.host);
  s.watchers.insert(s.watchers.begin(), [&, typed = 0, field = false](Machine& m) mutable {
    const bool now_field = m.monitor() == platform::Monitor::field;
    if (now_field && !field) races.push_back(s.host.elapsed_ms());
    field = now_field;
    if (s.g.KOLA == s.g.KOL && now_field && typed < s.g.Z) {
      m.keys.push('x', 0x2d);
      m.keys.push(0, game_test::kUp);
      typed = s.g.Z;
    }
    feed.each_new([&](const TextRecord& t) {
      if (t.x == 450) waits.push_back(static_cast<double>(t.at_ns) / 1e6 - 1000.0);
    });
  });
  s.run();
  ASSERT_EQ(waits.size(), 4u);  // two get-ready screens, two rows
  ASSERT_EQ(races.size(), 2u);
  EXPECT_GE(races[1] - waits[1], 1000);
  const auto rows = s.table();
  ASSERT_EQ(rows.size(), 2u);
  // The second row came with the answer to the first, not with a left-over key.
  EXPECT_GE(waits[3] - waits[2], 1000);
}

TEST(Series, FourPlayersLastBarEndsAtRow450) {
  Series s(4, {kQuit, kQuit, kQuit, kDrive});
  s.run();
  const auto table = s.table();
  ASSERT_EQ(table.size(), 4u);
  for (int z = 1; z <= 4; ++z) EXPECT_EQ(table[static_cast<std::size_t>(z - 1)], s.shown(z));
  for (int x : {150, 250, 350, 450}) EXPECT_EQ(s.texts_at(x, 400).size(), 1u) << x;
  const auto& f = s.host.final_frame;
  EXPECT_EQ(f.pixel(535, 450), 0xAA0000u);
  EXPECT_EQ(f.pixel(535, 451), 0x0000AAu);
  EXPECT_EQ(f.pixel(141, 400), 0xAA0000u);
  EXPECT_EQ(f.pixel(139, 400), 0x0000AAu);
}

}  // namespace
