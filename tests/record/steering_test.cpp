// A replay steered: a recorded series of two players replayed from moments
// sought (its races' get-ready screens, a moment within a race, the start)
// shows there the picture a whole replay showed at that moment, on the
// headless host's clock at once; a pause holds the picture and the replay's
// clock; a speed of 2x halves the replay's time. Every steered replay still
// matches its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "platform/screen.h"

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

// A series of two players, one lap each on the straight track.
void series_program(turtles::Turtles& g) {
  g.TR = 4;
  g.KOL = 1;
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

struct Recorded {
  testing_support::GameDir dir;
  record::Recording recording;
  std::vector<std::int64_t> get_ready_ns;  // each race's get-ready screen
  Recorded() {
    dir.write("param.dat", "4\r\n");
    HeadlessHost host(options(dir));
    record::Recorder recorder("turtles", "test");
    auto watch = game_test::watch(
        {game_test::answer_series(host, {kDrive, kDrive}), game_test::autopilot()});
    // Pictures are composed, and recorded, for a run that looks at them.
    watch.frame = [](std::int64_t, const Frame&) {};
    turtles::Turtles g;
    EXPECT_EQ(platform::run(host, [&] { series_program(g); },
                            {.observer = &watch, .recorder = &recorder}),
              0);
    recording = recorder.recording();
    for (const platform::TextRecord& t : host.texts)
      if (t.text == "Pripravi se hrac ")
        get_ready_ns.push_back(t.at_ns - platform::VirtualClock::kStart);
  }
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
    if (steer) steer(host, replayer);
    turtles::Turtles g;
    EXPECT_EQ(platform::run(host, [&] { series_program(g); },
                            {.observer = &pictures, .replayer = &replayer}),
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

constexpr std::int64_t kMs = 1'000'000;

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
    EXPECT_EQ(p.steer(step.key), step.key != 'x');
    EXPECT_EQ(p.quarters(), step.quarters) << step.key;
  }
  EXPECT_TRUE(p.steer(' '));
  EXPECT_TRUE(p.paused());
  EXPECT_TRUE(p.steer(' '));
  EXPECT_FALSE(p.paused());
}

}  // namespace
