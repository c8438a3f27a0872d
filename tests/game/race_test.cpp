// The race: its set-up, the gear ladder, walls, laps, the wrong-way guard, Esc,
// and the four track drawings, through the turtle field of the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game_tables.h"
#include "game_test.h"
#include "platform/field.h"

namespace {

using game_test::Spot;
using game_test::Watcher;
using platform::HeadlessHost;
using platform::Machine;

// One race of a fresh program, its turtle traced.
struct Race {
  turtles::Turtles g;
  HeadlessHost host;
  std::vector<Spot> trace;
  std::vector<Watcher> watchers;
  double ended_ms = 0;
  int end_heading = -1;

  Race() : host(options()) {}
  static HeadlessHost::Options options() {
    HeadlessHost::Options o;
    o.time_limit_ms = 20 * 60 * 1000;
    return o;
  }
  // Puts the turtle on a screen pixel with a heading while the race waits.
  Race& place(double at_ms, Spot s, int heading) {
    host.at(at_ms, [=](Machine& m) {
      m.field.set_position(s.col - platform::TurtleField::kOriginX,
                           platform::TurtleField::kOriginY - s.row);
      m.field.set_heading(heading);
    });
    return *this;
  }
  Race& keys(double at_ms, const std::string& chars) {
    for (char c : chars) host.key(at_ms, static_cast<std::uint8_t>(c));
    return *this;
  }
  Race& esc(double at_ms) {
    host.key(at_ms, game_test::kEsc, 1);
    return *this;
  }
  // Sets a global of the running program while the race waits.
  Race& set(double at_ms, std::int16_t turtles::Turtles::*global, std::int16_t value) {
    host.at(at_ms, [this, global, value](Machine&) { g.*global = value; });
    return *this;
  }
  void run() {
    watchers.push_back(game_test::trace_into(trace));
    auto watch = game_test::watch(watchers);
    const int code = platform::run(host,
                                   [this] {
                                     g.PLAYGAME();
                                     ended_ms = host.elapsed_ms();
                                     end_heading = platform::machine().field.heading();
                                   },
                                   {.observer = &watch});
    EXPECT_EQ(code, 0);
  }
  Spot last() const { return trace.empty() ? Spot{-1, -1} : trace.back(); }
  // The last few places of the turtle, oldest first.
  std::vector<Spot> tail(std::size_t n) const {
    return {trace.end() - static_cast<std::ptrdiff_t>(std::min(n, trace.size())), trace.end()};
  }
};

constexpr double kReady = 1000;  // the set-up is over; the turtle stands

TEST(Race, SetUpPutsTheTurtleBehindTheLine) {
  struct Case {
    int track;
    Spot start;
  };
  for (const Case& c :
       {Case{1, {154, 69}}, Case{2, {154, 69}}, Case{3, {154, 69}}, Case{4, {154, 19}}}) {
    SCOPED_TRACE(c.track);
    Race r;
    r.g.TR = static_cast<std::int16_t>(c.track);
    r.g.DEL = 77;  // kept from an earlier race
    r.g.KOLA = 5, r.g.RYCH = 3, r.g.C = 27;
    bool looked = false;
    r.host.at(kReady, [&](Machine& m) {
      looked = true;
      EXPECT_EQ(m.monitor(), platform::Monitor::field);
      EXPECT_EQ(game_test::turtle_spot(m), c.start);
      EXPECT_EQ(m.field.heading(), 270);
      EXPECT_TRUE(m.field.turtle_shown());
      EXPECT_FALSE(m.field.pen_down());
      EXPECT_TRUE(m.field.wrapping());
      EXPECT_EQ(m.field.pen_color(), 1);
      EXPECT_EQ(m.field.delay_ms(), r.g.NDEL);
      EXPECT_EQ(r.g.KOLA, 0);
      EXPECT_EQ(r.g.RYCH, 0);
      EXPECT_EQ(r.g.C, ' ');
    });
    r.esc(kReady + 10).run();
    EXPECT_TRUE(looked);
    EXPECT_EQ(r.g.DEL, 77);
    EXPECT_EQ(r.g.KOLA, 0);
    EXPECT_EQ(r.g.C, 27);
    EXPECT_EQ(r.last(), c.start);  // standing: Esc ends the same pass
    EXPECT_LT(r.ended_ms, kReady + 12);
  }
}

// Steps through the ladder one key at a time on a field with the walls taken
// away, so that the moving turtle never meets one.
struct Ladder {
  std::vector<int> up_entry;    // DEL on entering gears 1..5
  std::vector<int> lowest;      // lowest DEL in gears 1..5
  std::vector<int> down_entry;  // DEL after shifting down from gears 5..1
  std::vector<int> gear5_after_more_ups;
  int standing_after_more_downs = 0;
};

Ladder climb(std::int16_t mdel, std::int16_t ndel, std::int16_t zv) {
  Race r;
  r.g.MDEL = mdel, r.g.NDEL = ndel, r.g.ZV = zv, r.g.DEL = ndel;
  r.g.TR = 4;
  r.host.at(kReady - 100, [](Machine& m) {
    for (int y = 0; y < 200; ++y) m.field.draw(0, y, 319, y, 0);
  });
  std::string keys = std::string(160, 'H') + std::string(160, 'P');
  std::vector<std::pair<int, int>> states;  // (gear, DEL) after each key
  std::size_t next = 0;
  bool pending = false;
  r.watchers.push_back([&](Machine& m) {
    if (r.host.elapsed_ms() < kReady || m.keys.pressed()) return;
    if (pending) states.emplace_back(r.g.RYCH, r.g.DEL);
    pending = next < keys.size();
    if (next < keys.size()) {
      m.keys.push(static_cast<std::uint8_t>(keys[next++]), 0);
    } else if (next == keys.size()) {
      m.keys.push(game_test::kEsc, 1);
      ++next;
    }
  });
  r.run();
  Ladder l;
  l.lowest.assign(5, 1 << 20);
  int gear = 0;
  for (std::size_t i = 0; i < 320 && i < states.size(); ++i) {
    const auto [g, del] = states[i];
    if (g == gear + 1) l.up_entry.push_back(del);
    if (g == gear - 1) l.down_entry.push_back(del);
    if (g >= 1 && i < 160)
      l.lowest[static_cast<std::size_t>(g - 1)] =
          std::min(l.lowest[static_cast<std::size_t>(g - 1)], del);
    if (i >= 150 && i < 160) l.gear5_after_more_ups.push_back(g * 1000 + del);
    gear = g;
  }
  EXPECT_EQ(states.size(), 320u);
  if (!states.empty()) l.standing_after_more_downs = states.back().second;
  return l;
}

TEST(Race, GearLadderOfEachProfile) {
  struct Case {
    const char* profile;
    std::int16_t mdel, ndel, zv;
    Ladder expected;
  };
  const std::vector<Case> cases{
      {"3", 30, 5, 1, {{30, 24, 18, 12, 6}, {5, 5, 5, 5, 5}, {0, 6, 12, 18, 24}, {}, 30}},
      {"4",
       180,
       50,
       5,
       {{180, 174, 168, 162, 156}, {50, 49, 48, 47, 46}, {150, 156, 162, 168, 174}, {}, 184}},
      {"5",
       280,
       100,
       7,
       {{280, 274, 268, 262, 256}, {98, 99, 100, 94, 95}, {250, 256, 262, 268, 274}, {}, 281}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    const Ladder l = climb(c.mdel, c.ndel, c.zv);
    EXPECT_EQ(l.up_entry, c.expected.up_entry);
    EXPECT_EQ(l.lowest, c.expected.lowest);
    EXPECT_EQ(l.down_entry, c.expected.down_entry);
    // 150 ups reach the lowest pause of gear 5 in every profile; more change nothing.
    EXPECT_EQ(l.gear5_after_more_ups, std::vector<int>(10, 5000 + c.expected.lowest.back()));
    // Standing, down keys add to DEL only while it is below MDEL.
    EXPECT_EQ(l.standing_after_more_downs, c.expected.standing_after_more_downs);
  }
}

TEST(Race, WallsStopTheTurtle) {
  struct Case {
    const char* name;
    int track;
    std::optional<Spot> from;  // none: the start of the track
    int heading;
    std::string keys;
    std::vector<Spot> tail;  // the last places of the turtle
  };
  const std::vector<Case> cases{
      {"right frame found in column 318, back to 308, the step's own move",
       1,
       Spot{300, 30},
       90,
       "H",
       {{317, 30}, {318, 30}, {308, 30}, {309, 30}}},
      {"bottom frame found in row 198, back to 188",
       1,
       Spot{300, 180},
       180,
       "H",
       {{300, 197}, {300, 198}, {300, 188}, {300, 189}}},
      {"through column 0 to 319, the frame at 318 wraps it back to 8",
       4,
       std::nullopt,
       270,
       "H",
       {{1, 19}, {0, 19}, {319, 19}, {318, 19}, {8, 19}, {7, 19}}},
      {"through row 0 the same way, back to row 8",
       4,
       std::nullopt,
       0,
       "MMMH",
       {{154, 1}, {154, 0}, {154, 199}, {154, 198}, {154, 8}, {154, 7}}},
      {"wall met moving left is found one beyond it",
       1,
       Spot{60, 120},
       270,
       "H",
       {{50, 120}, {49, 120}, {59, 120}, {58, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r;
    r.g.TR = static_cast<std::int16_t>(c.track);
    if (c.from) r.place(kReady, *c.from, c.heading);
    r.keys(kReady + 10, c.keys).esc(kReady + 60000).run();
    EXPECT_EQ(r.tail(c.tail.size()), c.tail);
    EXPECT_EQ(r.g.RYCH, 0);
    EXPECT_EQ(r.g.KOLA, 0);
  }
}

TEST(Race, Gear5BurstMeetingAWallAtItsFirstStep) {
  Race r;
  r.place(kReady, {318, 30}, 90).set(kReady + 1, &turtles::Turtles::RYCH, 5);
  r.esc(kReady + 10000).run();
  const std::vector<Spot> expected{{318, 30}, {308, 30}, {309, 30}, {310, 30},
                                   {311, 30}, {312, 30}, {313, 30}};
  EXPECT_EQ(r.tail(expected.size()), expected);
  EXPECT_EQ(r.g.RYCH, 0);
}

TEST(Race, LapCountsMovingLeftAcrossTheLineInTheUpperHalf) {
  struct Case {
    int track;
    int row;  // of the turtle; the probe looks one row lower
    bool counts;
  };
  const std::vector<Case> cases{
      {1, 0, true}, {1, 98, true}, {2, 50, true},  {3, 0, true},   {3, 98, true},
      {4, 0, true}, {4, 28, true}, {4, 29, false}, {4, 50, false}, {1, 99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " row " << c.row);
    Race r;
    r.g.TR = static_cast<std::int16_t>(c.track);
    r.g.KOL = 1;
    r.place(kReady, {162, c.row}, 270).keys(kReady + 10, "H").esc(kReady + 3000).run();
    EXPECT_EQ(r.g.KOLA, c.counts ? 1 : 0);
    if (c.counts) {
      // At the line's column the turtle jumps to XCOR = -5 on its row and moves on;
      // the race ends after that burst, well before the Esc.
      EXPECT_EQ(r.tail(3), (std::vector<Spot>{{159, c.row}, {154, c.row}, {153, c.row}}));
      EXPECT_LT(r.ended_ms, kReady + 3000);
    }
  }
}

TEST(Race, RaceEndsAfterTheBurstOfTheLastLapNeverBefore) {
  Race r;
  r.g.KOL = 2;
  r.place(kReady, {161, 20}, 270).set(kReady + 1, &turtles::Turtles::RYCH, 5);
  r.set(kReady + 1000, &turtles::Turtles::RYCH, 0);  // stands after its next burst
  std::int16_t laps_after_first = -1;
  r.host.at(kReady + 2000, [&](Machine&) { laps_after_first = r.g.KOLA; });
  r.place(kReady + 2000, {161, 40}, 270).set(kReady + 2001, &turtles::Turtles::RYCH, 5);
  r.run();
  EXPECT_EQ(laps_after_first, 1);
  EXPECT_EQ(r.g.KOLA, 2);
  // The lap in the burst's third step; its last two steps still ran.
  EXPECT_EQ(r.tail(7),
            (std::vector<Spot>{
                {161, 40}, {160, 40}, {159, 40}, {154, 40}, {153, 40}, {152, 40}, {151, 40}}));
}

TEST(Race, WrongWayGuardThrowsTheTurtleBackBeforeTheLine) {
  Race r;
  r.g.TR = 4;
  r.keys(kReady, "MMMMMMH").esc(kReady + 20000).run();
  // Right from (154,19): thrown back 10 at XCOR = -3 (column 156), again and again.
  int max_col = 0, throws = 0;
  for (std::size_t i = 1; i < r.trace.size(); ++i) {
    max_col = std::max(max_col, r.trace[i].col);
    if (r.trace[i - 1].col == 156 && r.trace[i].col == 146) ++throws;
  }
  EXPECT_EQ(max_col, 156);
  EXPECT_GE(throws, 5);
  EXPECT_EQ(r.g.KOLA, 0);
}

TEST(Race, NoGuardInTheLowerHalf) {
  Race r;
  r.place(kReady, {150, 149}, 90).keys(kReady + 10, "H").esc(kReady + 15000).run();
  // Past the line's column to the wall in column 200: found at 199, back to 189.
  EXPECT_EQ(r.last(), (Spot{190, 149}));
}

TEST(Race, EscWhileMovingLetsTheBurstFinishAndItsLapCount) {
  Race r;
  r.place(kReady, {161, 20}, 270).set(kReady + 1, &turtles::Turtles::RYCH, 5).esc(kReady + 1);
  r.run();
  EXPECT_EQ(r.g.KOLA, 1);
  EXPECT_EQ(r.g.C, 27);
  EXPECT_EQ(r.last(), (Spot{151, 20}));
}

TEST(Race, EscFollowedByAnotherKeyInTheSamePassDoesNotEnd) {
  Race r;
  r.esc(kReady).keys(kReady, "x").esc(kReady + 2000).run();
  EXPECT_GE(r.ended_ms, kReady + 2000);
  EXPECT_EQ(r.g.C, 27);
}

TEST(Race, KeysActByTheirCharacterAlone) {
  struct Case {
    const char* name;
    std::vector<game_test::Key> keys;
    int heading, gear, del;
  };
  const std::vector<Case> cases{
      {"left arrow", {{0, game_test::kLeft}}, 240, 0, 50},
      {"K", {{'K', 0}}, 240, 0, 50},
      {"right arrow", {{0, game_test::kRight}}, 300, 0, 50},
      {"M twice", {{'M', 0}, {'M', 0}}, 330, 0, 50},
      {"twelve turns", std::vector<game_test::Key>(12, {'M', 0}), 270, 0, 50},
      {"lower case and others do nothing",
       {{'k', 0}, {'m', 0}, {'h', 0}, {'p', 0}, {13, 28}},
       270,
       0,
       50},
      {"up arrow", {{0, game_test::kUp}}, 270, 1, 180},
      {"H", {{'H', 0}}, 270, 1, 180},
      {"P and the down arrow while standing", {{'P', 0}, {0, game_test::kDown}}, 270, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r;
    r.g.TR = 4;
    for (const auto& k : c.keys) r.host.key(kReady, k.character, k.scan);
    r.esc(kReady + 2000).run();
    EXPECT_EQ(r.end_heading, c.heading);
    EXPECT_EQ(r.g.RYCH, c.gear);
    EXPECT_EQ(r.g.DEL, c.del);
  }
}

// The track tables: walls in colour 3, the finish line in colour 2.
using game_tables::kTracks;
using game_tables::Segment;

std::vector<std::uint8_t> expected_field(const std::vector<Segment>& track) {
  std::vector<std::uint8_t> f(320 * 200, 0);
  for (const Segment& s : track) {
    for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); ++x)
      for (int y = std::min(s.y1, s.y2); y <= std::max(s.y1, s.y2); ++y)
        if (x < 320 && y < 200)
          f[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(s.colour);
  }
  return f;
}

TEST(Tracks, EachDrawingIsItsTablePixelForPixel) {
  using Draw = void (turtles::Turtles::*)();
  const std::array<Draw, 4> draws{&turtles::Turtles::KOLO1, &turtles::Turtles::KOLO2,
                                  &turtles::Turtles::KOLO3, &turtles::Turtles::KOLO4};
  for (std::size_t t = 0; t < 4; ++t) {
    SCOPED_TRACE(t + 1);
    HeadlessHost host;
    turtles::Turtles g;
    std::vector<std::uint8_t> drawn;
    Spot turtle;
    platform::run(host, [&] {
      platform::GRAPHCOLORMODE();
      (g.*draws[t])();
      drawn = platform::machine().field.field().data();
      turtle = game_test::turtle_spot(platform::machine());
    });
    const auto expected = expected_field(kTracks[t]);
    ASSERT_EQ(drawn.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] != expected[i] && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << i % 320 << "," << i / 320 << ") is " << int{drawn[i]}
                      << ", not " << int{expected[i]};
    }
    EXPECT_EQ(wrong, 0);
    // Only the last track moves the turtle: to (-5, 80).
    const Spot expected_turtle = t == 3 ? Spot{154, 19} : Spot{159, 99};
    EXPECT_EQ(turtle, expected_turtle);
  }
}

}  // namespace
