// A replay steered: a recorded series of two players replayed from moments
// sought (its races' get-ready screens, a moment within a race, the start)
// shows there the picture a whole replay showed at that moment, on the
// headless host's clock at once; the replay's jumps by the races found in it
// (the next and the previous race, the next lap, the start), forward or back,
// show the picture of the moment jumped to and go on as the whole replay; a
// pause holds the picture and the replay's clock; a speed of 2x halves the
// replay's time. Every steered replay still matches its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "sessions/moments.h"

namespace {

using platform::Frame;
using platform::HeadlessHost;
using platform::Machine;
namespace record = platform::record;
using game_test::kDrive;

HeadlessHost::Options options(const testing_support::GameDir& d) {
  HeadlessHost::Options o;
  o.dir = d.path();
  o.time_limit_ms = 60 * 60 * 1000;
  return o;
}

// A series of two players, two laps each on the straight track, on a fresh
// program each time it runs (a replay that jumps back runs it again).
void series_program() {
  turtles::Turtles g;
  g.TR = 4;
  g.KOL = 2;
  g.HRAC = 2;
  g.GD = 0;
  platform::INITGRAPH(g.GD, g.GM, "");
  g.race_series();
}

// Every picture presented: the replay's moment, the host's, and the picture.
struct Presented {
  std::int64_t at_ns = 0, host_ns = 0;
  Frame frame;
};
struct Pictures : platform::Observer {
  std::vector<Presented> all;
  void on_frame(Machine& m, std::int64_t host_ns, const Frame& f) override {
    all.push_back({m.clock.since_start(), host_ns, f});
  }
  bool watches_frames() const override { return true; }
};

// How long the players take to answer the get-ready screen.
constexpr double kAnswerMs = 1500;
constexpr std::int64_t kMs = 1'000'000;

struct Recorded {
  testing_support::GameDir dir;
  record::Recording recording;
  std::vector<std::int64_t> get_ready_ns;  // each race's get-ready screen
  Recorded() {
    dir.write("param.dat", "4\r\n");
    HeadlessHost host(options(dir));
    record::Recorder recorder("turtles", "test");
    auto watch = game_test::watch(
        {game_test::answer_series(host, {kDrive, kDrive}, kAnswerMs), game_test::autopilot()});
    // Pictures are composed, and recorded, for a run that looks at them.
    watch.frame = [](std::int64_t, const Frame&) {};
    EXPECT_EQ(platform::run(host, series_program, {.observer = &watch, .recorder = &recorder}), 0);
    recording = recorder.recording();
    for (const platform::TextRecord& t : host.texts)
      if (t.text == "Pripravi se hrac ")
        get_ready_ns.push_back(t.at_ns - platform::VirtualClock::kStart);
    races = platform::sessions::races_in(recording, series_program, dir.path());
  }
  std::vector<platform::Race> races;  // as a replay finds them before it opens
};

const Recorded& recorded() {
  static const Recorded r;
  return r;
}

struct Replayed {
  testing_support::GameDir dir;
  HeadlessHost host;
  record::Replayer replayer;
  Pictures pictures;

  Replayed(const std::function<void(HeadlessHost&, record::Replayer&)>& steer = {})
      : host(options(dir)), replayer(recorded().recording) {
    dir.write("param.dat", "4\r\n");
    replayer.mark(recorded().races);
    if (steer) steer(host, replayer);
    EXPECT_EQ(platform::run(host, series_program, {.observer = &pictures, .replayer = &replayer}),
              0);
    EXPECT_TRUE(replayer.matched()) << replayer.desync().value_or("");
  }
  std::int64_t host_ns() const { return static_cast<std::int64_t>(host.elapsed_ms() * 1e6); }
};

const Replayed& whole() {
  static const Replayed r;
  return r;
}

// The picture a whole replay showed at that moment.
const Frame& shown_at(std::int64_t at_ns) {
  const std::vector<Presented>& all = whole().pictures.all;
  const Presented* last = &all.front();
  for (const Presented& p : all)
    if (p.at_ns <= at_ns) last = &p;
  return last->frame;
}

TEST(Steering, ASeekShowsThePictureOfItsMomentAtOnce) {
  const Recorded& rec = recorded();
  ASSERT_EQ(rec.get_ready_ns.size(), 2u);
  const struct {
    const char* name;
    std::int64_t at_ns;
  } seeks[] = {
      {"the first race's get-ready screen", rec.get_ready_ns[0]},
      {"the second race's get-ready screen", rec.get_ready_ns[1]},
      {"ten seconds into the first race", rec.get_ready_ns[0] + 10'000 * kMs},
      {"the start", 0},
  };
  for (const auto& seek : seeks) {
    SCOPED_TRACE(seek.name);
    Replayed r([&](HeadlessHost&, record::Replayer& p) { p.seek_to(seek.at_ns); });
    ASSERT_FALSE(r.pictures.all.empty());
    const Presented& first = r.pictures.all.front();
    // Shown at the end of the call the moment falls in, or within a look of
    // it, with the host's clock still at its start.
    const std::vector<Presented>& all = whole().pictures.all;
    const auto next = std::find_if(all.begin(), all.end(),
                                   [&](const Presented& p) { return p.at_ns >= seek.at_ns; });
    ASSERT_NE(next, all.end());
    EXPECT_GE(first.at_ns, seek.at_ns);
    EXPECT_LE(first.at_ns, std::max(next->at_ns, seek.at_ns + 10 * kMs));
    EXPECT_LE(first.host_ns - platform::VirtualClock::kStart, 10 * kMs);
    EXPECT_EQ(first.frame.rgb, shown_at(first.at_ns).rgb);
    // From there in real time: the rest of the replay's time.
    EXPECT_NEAR(static_cast<double>(r.host_ns()),
                static_cast<double>(whole().host_ns() - seek.at_ns), 50.0 * kMs);
    // And every later picture as the whole replay showed it.
    ASSERT_GE(all.size(), r.pictures.all.size());
    const std::size_t skipped = all.size() - r.pictures.all.size();
    for (std::size_t i = 1; i < r.pictures.all.size(); ++i)
      ASSERT_EQ(r.pictures.all[i].frame.rgb, all[skipped + i].frame.rgb) << "picture " << i;
  }
}

TEST(Steering, TheRacesFoundBeforeAReplayAreItsGetReadyScreensStartsAndLaps) {
  const Recorded& rec = recorded();
  ASSERT_EQ(rec.races.size(), 2u);
  for (std::size_t i = 0; i < rec.races.size(); ++i) {
    const platform::Race& race = rec.races[i];
    // The screen is drawn once its text is.
    EXPECT_GE(race.ready_ns, rec.get_ready_ns[i]);
    EXPECT_LT(race.ready_ns, rec.get_ready_ns[i] + 10 * kMs);
    EXPECT_GE(race.start_ns, rec.get_ready_ns[i] + static_cast<std::int64_t>(kAnswerMs) * kMs);
    ASSERT_EQ(race.lap_ns.size(), 2u);
    EXPECT_TRUE(race.finished);
  }
}

// The extended keys' scan codes: Page Down, Page Up, Home.
constexpr std::uint8_t kPageDown = 81, kPageUp = 73, kHome = 71;

TEST(Steering, AJumpShowsThePictureOfItsMomentAndGoesOnAsTheWholeReplay) {
  const std::vector<platform::Race>& races = recorded().races;
  ASSERT_EQ(races.size(), 2u);
  const platform::Race &first = races[0], &second = races[1];
  const std::int64_t lap_line = first.start_ns + first.lap_ns[0];
  // Each from a moment sought at the start, a key a second later on the
  // host's clock (which a jump back does not set back), or two; and some
  // while paused, which shows the moment jumped to and holds it.
  const struct {
    const char* name;
    std::int64_t from_ns;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;  // character, scan code
    std::int64_t to_ns;
    bool paused = false;  // half a second before the keys, until two seconds after them
  } jumps[] = {
      {"the next race, at the first's get-ready screen",
       first.ready_ns,
       {{0, kPageDown}},
       second.ready_ns},
      {"the next race, in the first race", first.start_ns, {{0, kPageDown}}, second.ready_ns},
      {"the previous race, in the second race", second.start_ns, {{0, kPageUp}}, first.ready_ns},
      {"the previous race, in the first: its get-ready screen again",
       first.start_ns,
       {{0, kPageUp}},
       first.ready_ns},
      {"the next lap, at the get-ready screen: the race's start",
       first.ready_ns,
       {{'l', 38}},
       first.start_ns},
      {"the next lap, in the race: its lap line", first.start_ns, {{'L', 38}}, lap_line},
      {"the next lap twice, at the get-ready screen",
       first.ready_ns,
       {{'l', 38}, {'l', 38}},
       lap_line},
      {"from the start, in the second race", second.start_ns, {{0, kHome}}, 0},
      {"the next race, paused at the first's get-ready screen",
       first.ready_ns,
       {{0, kPageDown}},
       second.ready_ns,
       true},
      {"the previous race, paused in the second race",
       second.start_ns,
       {{0, kPageUp}},
       first.ready_ns,
       true},
  };
  const std::vector<Presented>& all = whole().pictures.all;
  for (const auto& jump : jumps) {
    SCOPED_TRACE(jump.name);
    constexpr double kPressMs = 1000, kGoOnMs = 3000;
    const auto space = [](Machine& m) { platform::input::key(m, ' ', 57); };
    Replayed r([&](HeadlessHost& host, record::Replayer& p) {
      p.seek_to(jump.from_ns);
      if (jump.paused) host.at(kPressMs - 500, space).at(kGoOnMs, space);
      for (const auto& [character, scan] : jump.keys)
        host.at(kPressMs,
                [character, scan](Machine& m) { platform::input::key(m, character, scan); });
    });
    const std::int64_t pressed_ns =
        platform::VirtualClock::kStart + static_cast<std::int64_t>(kPressMs) * kMs;
    const auto after = std::find_if(r.pictures.all.begin(), r.pictures.all.end(),
                                    [&](const Presented& p) { return p.host_ns >= pressed_ns; });
    ASSERT_NE(after, r.pictures.all.end());
    const auto next = std::find_if(all.begin(), all.end(),
                                   [&](const Presented& p) { return p.at_ns >= jump.to_ns; });
    ASSERT_NE(next, all.end());
    // Shown at once: the first picture a whole replay showed at or after that
    // moment, what was drawn by then (a get-ready screen jumped to, paused).
    EXPECT_EQ(after->at_ns, next->at_ns);
    EXPECT_LE(after->host_ns - pressed_ns, 10 * kMs);
    EXPECT_EQ(after->frame.rgb, next->frame.rgb);
    // Paused, it holds that picture until it goes on.
    if (jump.paused) {
      ASSERT_NE(after + 1, r.pictures.all.end());
      EXPECT_GE((after + 1)->host_ns,
                platform::VirtualClock::kStart + static_cast<std::int64_t>(kGoOnMs) * kMs);
    }
    // Then each picture the whole replay showed after it, in real time.
    const auto from = std::find_if(all.begin(), all.end(),
                                   [&](const Presented& p) { return p.at_ns > after->at_ns; });
    ASSERT_EQ(r.pictures.all.end() - after - 1, all.end() - from);
    auto a = after;
    for (auto b = from; b != all.end(); ++b) {
      ++a;
      ASSERT_EQ(a->at_ns, b->at_ns);
      ASSERT_EQ(a->frame.rgb, b->frame.rgb) << "at " << b->at_ns;
    }
  }
}

TEST(Steering, AJumpWithNowhereToGoLeavesTheReplayAsItIs) {
  record::Replayer p(recorded().recording);
  const std::vector<platform::Race>& races = recorded().races;
  const std::int64_t past_last = races.back().start_ns + races.back().lap_ns.back() + 1;
  EXPECT_FALSE(p.jump(record::Replayer::Jump::next_race, races.front().ready_ns));
  p.mark(races);
  EXPECT_FALSE(p.jump(record::Replayer::Jump::next_race, races.back().ready_ns));
  EXPECT_FALSE(p.jump(record::Replayer::Jump::next_lap, past_last));
  EXPECT_FALSE(p.rewinding());
  EXPECT_EQ(p.sought(), 0);
  EXPECT_TRUE(p.jump(record::Replayer::Jump::previous_race, past_last));
  EXPECT_TRUE(p.rewinding());
  EXPECT_EQ(p.sought(), races.front().ready_ns);
}

TEST(Steering, APauseHoldsThePictureAndTheReplaysClock) {
  // Paused five seconds in, for ten seconds of the host's clock.
  constexpr double kPauseMs = 5000, kHeldMs = 10000;
  Replayed r([&](HeadlessHost& host, record::Replayer&) {
    const auto space = [](Machine& m) { platform::input::key(m, ' ', 57); };
    host.at(kPauseMs, space).at(kPauseMs + kHeldMs, space);
  });
  EXPECT_FALSE(r.replayer.paused());
  EXPECT_NEAR(static_cast<double>(r.host_ns() - whole().host_ns()), kHeldMs * kMs, 20.0 * kMs);
  const std::int64_t start = platform::VirtualClock::kStart;
  const Presented* before = nullptr;
  for (const Presented& p : r.pictures.all) {
    const double host_ms = static_cast<double>(p.host_ns - start) / 1e6;
    EXPECT_FALSE(host_ms > kPauseMs + 20 && host_ms < kPauseMs + kHeldMs) << host_ms;
    if (host_ms <= kPauseMs + 20) before = &p;
  }
  // The replay's clock stood still: the picture after the pause is the one
  // that came next in the whole replay.
  ASSERT_NE(before, nullptr);
  const auto at = static_cast<std::size_t>(before - r.pictures.all.data());
  ASSERT_LT(at + 1, r.pictures.all.size());
  EXPECT_EQ(r.pictures.all[at + 1].at_ns, whole().pictures.all[at + 1].at_ns);
}

TEST(Steering, SpeedsScaleTheReplaysTime) {
  const double whole_ns = static_cast<double>(whole().host_ns());
  for (const int quarters : {8, 2, 32}) {
    SCOPED_TRACE(quarters);
    Replayed r([&](HeadlessHost&, record::Replayer& p) { p.speed(quarters); });
    EXPECT_NEAR(static_cast<double>(r.host_ns()) / whole_ns, 4.0 / quarters, 0.01 * 4.0 / quarters);
    EXPECT_EQ(r.pictures.all.size(), whole().pictures.all.size());
  }
}

TEST(Steering, TheReplaysKeysHalveAndDoubleTheSpeedWithinItsBounds) {
  record::Replayer p(recorded().recording);
  const struct {
    std::uint8_t key;
    int quarters;
  } steps[] = {{'+', 8}, {']', 16}, {'=', 32}, {'+', 32}, {'-', 16}, {'[', 8},
               {'-', 4}, {'-', 2},  {'-', 1},  {'[', 1},  {'x', 1}};
  for (const auto& step : steps) {
    EXPECT_EQ(p.steer(step.key, 0, 0), step.key != 'x');
    EXPECT_EQ(p.quarters(), step.quarters) << step.key;
  }
  EXPECT_TRUE(p.steer(' ', 57, 0));
  EXPECT_TRUE(p.paused());
  EXPECT_TRUE(p.steer(' ', 57, 0));
  EXPECT_FALSE(p.paused());
}

}  // namespace
