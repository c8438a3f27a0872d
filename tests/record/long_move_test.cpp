// The longest move of the clock a recording may hold costs its verification
// and its clip little more than a short one: the real program's --verify and
// --clip run on two recordings of the game, alike but for a suspend of the
// machine while the menu waited for its click (a short one, and one as long
// as a recording's run may last), and their processor time is compared.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_dir.h"
#include "game_tables.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "turtles.h"
#include "watch.h"

namespace {

using platform::HeadlessHost;
using platform::Wake;
namespace record = platform::record;
namespace fs = std::filesystem;

// The headless host, its clock moved on by a suspend of the machine at a
// moment: from then on the clock reads that much later, and its sleeps keep
// to the script's time.
class Suspended : public HeadlessHost {
 public:
  Suspended(Options o, std::int64_t at_ns, std::int64_t for_ns)
      : HeadlessHost(std::move(o)), at_(at_ns), for_(for_ns) {}
  std::int64_t now_ns() override { return HeadlessHost::now_ns() + offset(); }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override {
    const std::int64_t off = offset();
    return HeadlessHost::sleep_until(earliest_ns - off, latest_ns - off);
  }

 private:
  std::int64_t offset() { return HeadlessHost::now_ns() >= at_ ? for_ : 0; }
  std::int64_t at_, for_;
};

// The game's intro skipped, the machine suspended in the menu for suspend_ns,
// Exit clicked a second later.
std::vector<std::uint8_t> suspended_in_the_menu(std::int64_t suspend_ns) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost::Options o;
  o.dir = dir.path();
  Suspended host(o, platform::VirtualClock::kStart + 8'000'000'000, suspend_ns);
  const auto& exit = game_tables::kMenuExit;
  host.move(0, 620, 20).key(500, ' ');
  host.click(9000, (exit.x1 + exit.x2) / 2, (exit.y1 + exit.y2) / 2);
  record::Recorder recorder("turtles", TURTLES_VERSION);
  // The pictures are composed, as the window composes them.
  testing_support::Watch watch;
  watch.frame = [](std::int64_t, const platform::Frame&) {};
  EXPECT_EQ(platform::run(host,
                          [] {
                            turtles::Turtles game;
                            game.main();
                          },
                          {.observer = &watch, .recorder = &recorder}),
            0);
  return record::encode(recorder.recording());
}

// The processor time, user and system, of the program's children so far.
double children_seconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(LongMove, CostsTheVerificationAndTheClipWhatTheFileHolds) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  const std::string turtles = (testing_support::GameDir::built_game_folder() / "turtles").string();
  // A run that sleeps through a long move a look at a time would take minutes.
  const std::string in = "cd '" + dir.path().string() + "' && timeout 60 '" + turtles + "' ";
  // Each command runs several times, for a measure above the clock's grain.
  constexpr int kTimes = 5;
  struct Cost {
    double verify = 0, clip = 0;
  };
  const auto cost = [&](std::int64_t suspend_ns) {
    const auto bytes = suspended_in_the_menu(suspend_ns);
    std::ofstream(dir / "wait.trec", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The suspend is one move of the clock, and the file stays small.
    EXPECT_LT(bytes.size(), 4096u);
    Cost c;
    double before = children_seconds();
    for (int i = 0; i < kTimes; ++i)
      EXPECT_EQ(std::system((in + "--verify wait.trec >/dev/null").c_str()), 0);
    c.verify = children_seconds() - before;
    before = children_seconds();
    for (int i = 0; i < kTimes; ++i)
      EXPECT_EQ(std::system((in + "--clip wait.trec wait.gif").c_str()), 0);
    c.clip = children_seconds() - before;
    return c;
  };
  const Cost floor = cost(2'000'000'000);
  // The longest run a recording holds, less the ten seconds of the rest of it.
  const Cost longest = cost(record::kMaxLengthNs - 10'000'000'000);
  std::printf("--verify %.3f s and %.3f s, --clip %.3f s and %.3f s (%d runs each)\n", floor.verify,
              longest.verify, floor.clip, longest.clip, kTimes);
  // The verification's clock jumps the move in one; the clip holds the still
  // picture in an image of one pixel per 655.35 s a GIF holds one, half a
  // million of them for ten years, which costs it about what the rest does.
  EXPECT_LT(longest.verify, 1.5 * floor.verify + 0.02);
  EXPECT_LT(longest.clip, 3 * floor.clip);
}

}  // namespace
