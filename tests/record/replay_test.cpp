// A run recorded in the headless host and played back from its file: the
// replay gives the same pictures, series and end; a replay whose run is
// changed at one moment says so, at that moment; a recording cut at a series
// replays to there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using platform::Frame;
using platform::HeadlessHost;
using platform::Machine;
namespace record = platform::record;

HeadlessHost::Options options(const testing_support::GameDir& d) {
  HeadlessHost::Options o;
  o.dir = d.path();
  o.time_limit_ms = 60 * 60 * 1000;
  o.start_time_of_day_ms = 13LL * 3600 * 1000 + 1234;
  return o;
}

// The series of one lap on the straight track, as the program's menu starts it.
void series_program(turtles::Turtles& g) {
  g.TR = 4;
  g.KOL = 1;
  g.HRAC = 1;
  g.GD = 0;
  platform::INITGRAPH(g.GD, g.GM, "");
  g.race_series();
}

struct Frames {
  std::vector<Frame> pictures;
};

void watch_frames(testing_support::Watch& watch, Frames& frames) {
  watch.frame = [&frames](std::int64_t, const Frame& f) { frames.pictures.push_back(f); };
}

// One recorded run, shared by the tests: made once, it takes a second.
struct Recorded {
  testing_support::GameDir dir;
  record::Recording whole;
  std::vector<record::Recording> cuts;
  Frames frames;
  Frame final_frame;
  turtles::CAS time;

  Recorded() {
    dir.write("param.dat", "4\r\n");
    HeadlessHost host(options(dir));
    record::Recorder recorder("turtles", "test");
    recorder.on_series = [this](const record::Recording& r) { cuts.push_back(r); };
    auto watch = game_test::watch(
        {game_test::answer_series(host, {game_test::kDrive}), game_test::autopilot()});
    watch_frames(watch, frames);
    turtles::Turtles g;
    EXPECT_EQ(platform::run(host, [&] { series_program(g); },
                            {.observer = &watch, .recorder = &recorder}),
              0);
    whole = recorder.recording();
    final_frame = host.final_frame;
    time = g.H[1];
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
  Frames frames;
  std::vector<std::string> lines;
  int code = -1;

  Replayed(const record::Recording& r, const std::function<void(Machine&)>& meddle = {})
      : host(options(dir)), replayer(r) {
    dir.write("param.dat", "4\r\n");
    replayer.on_desync = [this](const std::string& line) { lines.push_back(line); };
    testing_support::Watch watch;
    watch_frames(watch, frames);
    watch.tick = meddle;
    turtles::Turtles g;
    code = platform::run(host, [&] { series_program(g); },
                         {.observer = &watch, .replayer = &replayer});
  }
};

TEST(Replay, GivesTheRecordedRunsPicturesSeriesAndEnd) {
  const Recorded& rec = recorded();
  const record::Recording& r = rec.whole;
  ASSERT_TRUE(r.program_ended);
  EXPECT_GT(r.digest.frames, 100u);
  std::printf("a recording of %.1f s: %zu bytes, %zu events, %llu frames\n",
              static_cast<double>(r.length_ns) / 1e9, record::encode(r).size(), r.events.size(),
              static_cast<unsigned long long>(r.digest.frames));
  // The file reads back as it was written.
  const auto decoded = record::decode(record::encode(r));
  ASSERT_TRUE(decoded.recording) << decoded.error;
  EXPECT_EQ(*decoded.recording, r);

  Replayed replay(*decoded.recording);
  EXPECT_TRUE(replay.lines.empty()) << replay.lines.front();
  EXPECT_TRUE(replay.replayer.matched());
  EXPECT_EQ(replay.code, 0);
  ASSERT_EQ(replay.frames.pictures.size(), rec.frames.pictures.size());
  for (std::size_t i = 0; i < rec.frames.pictures.size(); ++i)
    ASSERT_EQ(replay.frames.pictures[i].rgb, rec.frames.pictures[i].rgb) << "frame " << i;
  EXPECT_EQ(replay.host.final_frame.rgb, rec.final_frame.rgb);
  ASSERT_EQ(replay.replayer.series().size(), 1u);
  const record::Series& s = replay.replayer.series()[0];
  EXPECT_EQ(s.track, 4);
  EXPECT_EQ(s.laps, 1);
  const turtles::CAS& t = rec.time;
  EXPECT_EQ(s.times, std::vector<std::uint32_t>{((t.H * 60u + t.M) * 60u + t.S) * 100u + t.S1});
}

TEST(Replay, OfARecordingCutAtItsSeriesEndsThere) {
  const Recorded& rec = recorded();
  ASSERT_EQ(rec.cuts.size(), 1u);
  const record::Recording& cut = rec.cuts[0];
  EXPECT_FALSE(cut.program_ended);
  EXPECT_EQ(record::series_of(cut).size(), 1u);
  Replayed replay(cut);
  EXPECT_TRUE(replay.lines.empty()) << replay.lines.front();
  EXPECT_TRUE(replay.replayer.matched());
  EXPECT_EQ(replay.replayer.series().size(), 1u);
}

TEST(Replay, ChangedAtOneMomentSaysWhereItWentApart) {
  const record::Recording& r = recorded().whole;
  // Twenty seconds into the race, the turtle is turned by a degree once.
  constexpr std::int64_t kAt = 20'000'000'000;
  bool turned = false;
  std::int64_t turned_at = 0;
  Replayed replay(r, [&](Machine& m) {
    if (turned || m.monitor() != platform::Monitor::field || m.clock.since_start() < kAt) return;
    m.field.turn_right(1);
    turned = true;
    turned_at = m.clock.since_start();
  });
  ASSERT_TRUE(turned);
  EXPECT_FALSE(replay.replayer.matched());
  ASSERT_EQ(replay.lines.size(), 1u);
  // Said once, with the span of frames that holds the change: from the
  // first frame after the last checkpoint that matched, up to the first
  // that did not.
  const std::string& line = replay.lines[0];
  const auto at = line.find(" at "), up_to = line.find("up to ");
  ASSERT_NE(at, std::string::npos) << line;
  ASSERT_NE(up_to, std::string::npos) << line;
  const double turned_s = static_cast<double>(turned_at) / 1e9;
  EXPECT_LE(std::stod(line.substr(at + 4)), turned_s) << line;
  EXPECT_GE(std::stod(line.substr(up_to + 6)), turned_s) << line;
}

TEST(Replay, WithAnInputLeftOutGoesApart) {
  record::Recording other = recorded().whole;
  other.events.erase(other.events.begin() + 3);  // one input fewer
  Replayed replay(other);
  EXPECT_FALSE(replay.replayer.matched());
  EXPECT_EQ(replay.lines.size(), 1u);
}

// A recording whose program ended with another code than the replay's: all
// else alike, the end is where it goes apart, and says so.
TEST(Replay, EndingWithAnotherCodeGoesApartAtTheEnd) {
  record::Recording other = recorded().whole;
  ASSERT_EQ(other.exit_code, 0);
  other.exit_code = 3;
  Replayed replay(other);
  EXPECT_FALSE(replay.replayer.matched());
  ASSERT_EQ(replay.lines.size(), 1u);
  EXPECT_NE(replay.lines[0].find("the program ended otherwise than in the recording"),
            std::string::npos)
      << replay.lines[0];
}

// The recording names the class the game plays at: param.dat's first line,
// whatever follows it and however large the file.
TEST(Recorder, TakesTheClassFromParamDatsFirstLine) {
  const struct {
    const char* what;
    std::string bytes;
    int processor_class;
  } cases[] = {
      {"one digit", "4", 4},
      {"a digit and its line end", "5\r\n", 5},
      {"a digit, then 200 KB more", "3\n" + std::string(200 * 1024, 'x'), 3},
      {"two digits", "45", 0},
      {"an empty file", "", 0},
      {"200 KB of digits", std::string(200 * 1024, '4'), 0},
  };
  for (const auto& c : cases) {
    testing_support::GameDir dir(false);
    dir.write("param.dat", c.bytes);
    HeadlessHost host(options(dir));
    record::Recorder recorder("turtles", "test");
    platform::run(host, [] {}, {.recorder = &recorder});
    EXPECT_EQ(recorder.recording().start.processor_class, c.processor_class) << c.what;
  }
}

}  // namespace
