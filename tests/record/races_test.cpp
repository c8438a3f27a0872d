// The races a run tells: a recorded hot-seat series of two players, watched
// live and over its replay. Each race's moments are where the program put
// them, the turtle's pose at every presented frame is the pose the log gives
// for that moment, and the replay's log is the live one, pose for pose.
#include "platform/races.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using platform::HeadlessHost;
using platform::Machine;
using platform::Race;
using platform::TurtlePose;
namespace record = platform::record;
using game_test::kDrive;

HeadlessHost::Options options(const testing_support::GameDir& d) {
  HeadlessHost::Options o;
  o.dir = d.path();
  o.time_limit_ms = 60 * 60 * 1000;
  return o;
}

void series_program(turtles::Turtles& g) {
  g.TR = 4;
  g.KOL = 1;
  g.HRAC = 2;
  g.GD = 0;
  platform::INITGRAPH(g.GD, g.GM, "");
  g.race_series();
}

// The turtle as each presented frame showed it, at that moment of the run.
struct Shown {
  std::int64_t run_ns = 0;
  TurtlePose pose;
};
struct FramePoses : testing_support::Watch {
  std::vector<Shown> shown;
  void on_frame(Machine& m, std::int64_t at_ns, const platform::Frame& f) override {
    if (m.monitor() == platform::Monitor::field)
      shown.push_back({platform::run_ns(m),
                       {0, m.field.x(), m.field.y(), m.field.heading(), m.field.turtle_shown()}});
    Watch::on_frame(m, at_ns, f);
  }
};

struct Live {
  testing_support::GameDir dir;
  FramePoses frames;
  platform::RaceLog log{&frames};
  record::Recording recording;
  Live() {
    dir.write("param.dat", "4\r\n");
    HeadlessHost host(options(dir));
    record::Recorder recorder("turtles", "test");
    frames.tick =
        game_test::watch({game_test::answer_series(host, {kDrive, kDrive}), game_test::autopilot()})
            .tick;
    frames.frame = [](std::int64_t, const platform::Frame&) {};
    turtles::Turtles g;
    EXPECT_EQ(
        platform::run(host, [&] { series_program(g); }, {.observer = &log, .recorder = &recorder}),
        0);
    recording = recorder.recording();
  }
};

const Live& live() {
  static const Live l;
  return l;
}

TEST(Races, EachRaceHasItsMomentsInOrderAndTheTimesOfTheTable) {
  const std::vector<Race>& races = live().log.races();
  const std::vector<record::Series> series = record::series_of(live().recording);
  ASSERT_EQ(races.size(), 2u);
  ASSERT_EQ(series.size(), 1u);
  std::int64_t previous_end = 0;
  for (std::size_t i = 0; i < races.size(); ++i) {
    SCOPED_TRACE(i);
    const Race& r = races[i];
    EXPECT_EQ(r.player, static_cast<int>(i) + 1);
    EXPECT_EQ(r.track, 4);
    EXPECT_EQ(r.laps, 1);
    EXPECT_TRUE(r.over());
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.time_cs, series[0].times[i]);
    EXPECT_LT(previous_end, r.ready_ns);
    EXPECT_LT(r.ready_ns, r.start_ns);
    EXPECT_LT(r.start_ns, r.end_ns);
    // One lap line, crossed before the end, within the burst of steps that
    // ends the race (a second at most in gear 1).
    ASSERT_EQ(r.lap_ns.size(), 1u);
    EXPECT_LE(r.lap_ns[0], r.end_ns - r.start_ns);
    EXPECT_NEAR(static_cast<double>(r.lap_ns[0]) / 1e7, r.time_cs, 100.0);
    ASSERT_GT(r.poses.size(), 100u);
    previous_end = r.end_ns;
  }
}

TEST(Races, ThePoseOfEveryFrameOfARaceIsTheLogsAtThatMoment) {
  const Live& l = live();
  std::size_t checked = 0;
  for (const Race& r : l.log.races()) {
    for (const Shown& s : l.frames.shown) {
      if (s.run_ns < r.start_ns || s.run_ns > r.end_ns) continue;
      TurtlePose at = r.pose_at(s.run_ns - r.start_ns);
      at.race_ns = 0;
      ASSERT_EQ(at, s.pose) << "at " << s.run_ns - r.start_ns << " ns of race " << r.player;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000u);
}

TEST(Races, AReplayTellsTheSameRacesPoseForPose) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4\r\n");
  HeadlessHost host(options(dir));
  record::Replayer replayer(live().recording);
  platform::RaceLog log;
  turtles::Turtles g;
  EXPECT_EQ(
      platform::run(host, [&] { series_program(g); }, {.observer = &log, .replayer = &replayer}),
      0);
  ASSERT_TRUE(replayer.matched()) << replayer.desync().value_or("");
  const std::vector<Race>& a = live().log.races();
  const std::vector<Race>& b = log.races();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].start_ns, b[i].start_ns);
    EXPECT_EQ(a[i].lap_ns, b[i].lap_ns);
    EXPECT_EQ(a[i].end_ns, b[i].end_ns);
    EXPECT_TRUE(a[i].poses == b[i].poses);
  }
}

}  // namespace
