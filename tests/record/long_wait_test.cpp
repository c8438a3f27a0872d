// A recording in which the player left the program waiting for days: its
// replay and its clip show the wait for two seconds, the pictures still
// match the recording's, and the skip is said once.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "game_dir.h"
#include "gif/clip.h"
#include "headless/headless_host.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr std::int64_t kWaitMs = 3LL * 24 * 3600 * 1000;  // three days
constexpr std::int64_t kSecondNs = 1'000'000'000;

// The graphics driver's folder, shared by the runs.
const testing_support::GameDir& game_dir() {
  static const testing_support::GameDir dir;
  return dir;
}

HeadlessHost::Options options() {
  HeadlessHost::Options o;
  o.dir = game_dir().path();
  o.idle_limit_ms = 2 * kWaitMs;
  o.time_limit_ms = 2 * kWaitMs;
  return o;
}

// A picture, a wait for a key, another picture a moment later.
void program() {
  std::int16_t driver = 0, mode = 0;
  INITGRAPH(driver, mode, "");
  SETFILLSTYLE(1, 4);
  BAR(10, 10, 100, 100);
  while (!KEYPRESSED()) {
  }
  (void)READKEY();
  SETFILLSTYLE(1, 2);
  BAR(200, 200, 300, 300);
  DELAY(500);
}

struct Shown {
  std::vector<std::int64_t> at_ns;  // each frame's moment on the host's clock
  std::vector<Frame> frames;
  double elapsed_ms = 0;
};

testing_support::Watch watching(Shown& run) {
  testing_support::Watch w;
  w.frame = [&run](std::int64_t at, const Frame& f) {
    run.at_ns.push_back(at);
    run.frames.push_back(f);
  };
  return w;
}

struct Recorded {
  record::Recording recording;
  Shown live;
  Recorded() {
    HeadlessHost host(options());
    host.key(static_cast<double>(kWaitMs), 'a', 30);
    record::Recorder recorder("test", "test");
    testing_support::Watch watch = watching(live);
    EXPECT_EQ(platform::run(host, program, {.observer = &watch, .recorder = &recorder}), 0);
    live.elapsed_ms = host.elapsed_ms();
    recording = recorder.recording();
  }
};

const Recorded& recorded() {
  static const Recorded r;
  return r;
}

TEST(LongWait, IsShownForTwoSecondsAndThePicturesStillMatch) {
  const Recorded& rec = recorded();
  ASSERT_GT(rec.live.elapsed_ms, static_cast<double>(kWaitMs));
  HeadlessHost host(options());
  record::Replayer replayer(rec.recording);
  std::vector<std::int64_t> skips;
  replayer.on_skip = [&](std::int64_t, std::int64_t skipped) { skips.push_back(skipped); };
  Shown replay;
  testing_support::Watch watch = watching(replay);
  EXPECT_EQ(platform::run(host, program, {.observer = &watch, .replayer = &replayer}), 0);
  EXPECT_TRUE(replayer.matched()) << replayer.desync().value_or("");

  ASSERT_EQ(skips.size(), 1u);
  const std::int64_t skipped = skips[0];
  EXPECT_GT(skipped, kWaitMs * 1'000'000 - 12 * kSecondNs);
  // The same pictures, those after the wait shown earlier by what was
  // skipped: the wait, and the program's own time between its looks in it.
  ASSERT_EQ(replay.frames.size(), rec.live.frames.size());
  for (std::size_t i = 0; i < replay.frames.size(); ++i) {
    EXPECT_EQ(replay.frames[i].rgb, rec.live.frames[i].rgb) << "frame " << i;
    const std::int64_t earlier = rec.live.at_ns[i] - replay.at_ns[i];
    EXPECT_TRUE(earlier == 0 || (earlier >= skipped && earlier < skipped + 10 * kSecondNs))
        << "frame " << i << ": " << earlier;
  }
  EXPECT_GE(rec.live.at_ns.back() - replay.at_ns.back(), skipped);
  // The replay lasts what the recording says a replay of it shows, at most.
  EXPECT_LE(host.elapsed_ms(), static_cast<double>(record::shown_length(rec.recording)) / 1e6);
  EXPECT_GT(host.elapsed_ms(), 2'500);
  EXPECT_LT(host.elapsed_ms(), 10'000);
}

// A wait exactly as long as a replay shows one is shown whole, and is no
// skip; one a nanosecond longer is skipped by that nanosecond. The recorded
// wait is made that long; the replay goes apart after it, which is no matter.
TEST(LongWait, OnlyAWaitLongerThanTheLongestShownIsSkipped) {
  const Recorded& rec = recorded();
  for (const std::int64_t longer : {std::int64_t{0}, std::int64_t{1}}) {
    record::Recording r = rec.recording;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < r.events.size(); ++i)
      if (r.events[i].kind == record::Kind::waited && r.events[i].a > r.events[longest].a)
        longest = i;
    ASSERT_EQ(r.events[longest].kind, record::Kind::waited);
    std::size_t first = longest;
    while (first > 0 && record::wait_from(r, first - 1).end > longest) --first;
    const std::int64_t whole = record::wait_from(r, first).ns;
    r.events[longest].a -= whole - (record::kLongestShownWaitNs + longer);
    ASSERT_EQ(record::wait_from(r, first).ns, record::kLongestShownWaitNs + longer);

    HeadlessHost host(options());
    record::Replayer replayer(r);
    std::vector<std::int64_t> skips;
    replayer.on_skip = [&](std::int64_t, std::int64_t skipped) { skips.push_back(skipped); };
    platform::run(host, program, {.replayer = &replayer});
    EXPECT_EQ(skips, longer == 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{longer})
        << "a wait " << longer << " ns longer than the longest shown";
  }
}

// Each image's delay, in hundredths of a second, as giflib reads the clip.
std::vector<int> delays(const fs::path& file) {
  std::vector<int> out;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &err);
  EXPECT_NE(gif, nullptr) << GifErrorString(err);
  if (gif == nullptr) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    out.push_back(gcb.DelayTime);
  }
  DGifCloseFile(gif, &err);
  return out;
}

TEST(LongWait, MakesTwoSecondsOfTheClip) {
  const Recorded& rec = recorded();
  HeadlessHost host(options());
  record::Replayer replayer(rec.recording);
  const fs::path file =
      fs::temp_directory_path() / ("long_wait_" + std::to_string(getpid()) + ".gif");
  std::string error;
  EXPECT_EQ(run_into_clip(host, program, file, error, {.replayer = &replayer}), 0);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(replayer.matched());
  const std::vector<int> d = delays(file);
  fs::remove(file);
  ASSERT_EQ(d.size(), 3u);
  // The screen cleared, then the first bar through the wait: two seconds and
  // the moments between its looks; then the second bar's half second.
  EXPECT_GE(d[1], 200);
  EXPECT_LE(d[1], 205);
  EXPECT_EQ(d[2], 50);
  int total = 0;
  for (const int cs : d) total += cs;
  EXPECT_NEAR(total, 250, 10);
}

}  // namespace
