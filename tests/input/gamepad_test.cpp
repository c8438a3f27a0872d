// Game controllers as a program on the headless host sees them: the keys the
// D-pad and the face buttons give, and when; the pointer the sticks glide;
// the left button A holds; all of it with several pads, and a pad removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input/gamepad.h"
#include "core/machine.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace {

using namespace platform;
using namespace platform::input;

// One thing a host hands in, at a time of the run.
struct Event {
  enum Kind { press, release, tilt, unplug, mouse } kind;
  double at_ms;
  int pad = 0;
  int which = 0;     // the button or the axis
  double value = 0;  // the axis's value; for mouse, which is x and value is y
};
Event press_at(double at, int pad, int button) { return {Event::press, at, pad, button}; }
Event release_at(double at, int pad, int button) { return {Event::release, at, pad, button}; }
Event tilt_at(double at, int pad, int axis, double v) { return {Event::tilt, at, pad, axis, v}; }
Event unplug_at(double at, int pad) { return {Event::unplug, at, pad}; }
Event mouse_at(double at, int x, int y) { return {Event::mouse, at, 0, x, static_cast<double>(y)}; }

// A key as READKEY gives it: an extended key as 256 and its scan code.
constexpr int kUp = 256 + 72, kDown = 256 + 80, kLeft = 256 + 75, kRight = 256 + 77, kEsc = 27,
              kSpace = ' ';

struct KeyAt {
  int key;
  double at_ms;
  friend bool operator==(const KeyAt&, const KeyAt&) = default;
};

void PrintTo(const KeyAt& k, std::ostream* os) { *os << "{" << k.key << " at " << k.at_ms << "}"; }

// A key pressed at from and held until to: the key at once, then, once it has
// been held half a second, 30 more a second.
std::vector<KeyAt> held(int key, double from, double to) {
  std::vector<KeyAt> keys{{key, from}};
  for (double t = from + 500; t < to; t += 1000.0 / 30) keys.push_back({key, t});
  return keys;
}

std::vector<KeyAt> operator+(std::vector<KeyAt> a, const std::vector<KeyAt>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the program sees at a moment: the pointer and the left button.
struct SeenAt {
  double at_ms;
  int x, y;
  int within;  // pixels either way
  bool left;
};

struct Case {
  const char* what;
  std::vector<Event> script;
  std::vector<KeyAt> keys;  // every key, in order (times to a millisecond)
  std::vector<SeenAt> seen;
};

const double kRun = 3000;  // every case runs this long

const std::vector<Case> kCases{
    // The D-pad and the face buttons.
    {"a direction held repeats after 500 ms, 30 a second, until it is let go",
     {press_at(100, 0, kPadUp), release_at(1190, 0, kPadUp)},
     held(kUp, 100, 1190),
     {}},
    {"each direction is its arrow key",
     {press_at(100, 0, kPadDown), release_at(150, 0, kPadDown), press_at(200, 0, kPadLeft),
      release_at(250, 0, kPadLeft), press_at(300, 0, kPadRight), release_at(350, 0, kPadRight)},
     {{kDown, 100}, {kLeft, 200}, {kRight, 300}},
     {}},
    {"only the last direction pressed repeats; letting go of another leaves it repeating",
     {press_at(100, 0, kPadUp), press_at(300, 0, kPadLeft), release_at(900, 0, kPadUp),
      release_at(1300, 0, kPadLeft)},
     std::vector<KeyAt>{{kUp, 100}} + held(kLeft, 300, 1300),
     {}},
    {"letting go of the repeating direction stops the repeat, though another is held",
     {press_at(100, 0, kPadUp), press_at(300, 0, kPadLeft), release_at(1010, 0, kPadLeft),
      release_at(2000, 0, kPadUp)},
     std::vector<KeyAt>{{kUp, 100}} + held(kLeft, 300, 1010),
     {}},
    {"B and Back are Esc, Start, X and Y are Space, once each however long held",
     {press_at(100, 0, kPadB), press_at(200, 0, kPadBack), press_at(300, 0, kPadStart),
      press_at(400, 0, kPadX), press_at(500, 0, kPadY), release_at(2500, 0, kPadB),
      release_at(2500, 0, kPadBack), release_at(2500, 0, kPadStart), release_at(2500, 0, kPadX),
      release_at(2500, 0, kPadY)},
     {{kEsc, 100}, {kEsc, 200}, {kSpace, 300}, {kSpace, 400}, {kSpace, 500}},
     {}},
    {"Guide, the shoulders, the triggers and the stick buttons give nothing",
     {press_at(100, 0, kPadGuide), press_at(100, 0, kPadLeftShoulder),
      press_at(100, 0, kPadRightShoulder), press_at(100, 0, kPadLeftTrigger),
      press_at(100, 0, kPadRightTrigger), press_at(100, 0, kPadLeftStick),
      press_at(100, 0, kPadRightStick), press_at(100, 0, 17), press_at(100, 0, -1)},
     {},
     {{2000, 320, 240, 0, false}}},
    {"a pad unplugged during a held direction repeats no more",
     {press_at(100, 0, kPadRight), unplug_at(910, 0)},
     held(kRight, 100, 910),
     {}},
    {"two pads each repeat their own held direction",
     {press_at(100, 1, kPadUp), press_at(210, 2, kPadDown), release_at(1010, 1, kPadUp),
      release_at(1120, 2, kPadDown)},
     [] {
       std::vector<KeyAt> keys = held(kUp, 100, 1010) + held(kDown, 210, 1120);
       std::stable_sort(keys.begin(), keys.end(),
                        [](const KeyAt& a, const KeyAt& b) { return a.at_ms < b.at_ms; });
       return keys;
     }(),
     {}},
    // A: the left button.
    {"A holds the left button while it is held",
     {press_at(100, 0, kPadA), release_at(600, 0, kPadA)},
     {},
     {{90, 320, 240, 0, false},
      {110, 320, 240, 0, true},
      {590, 320, 240, 0, true},
      {610, 320, 240, 0, false}}},
    {"the left button is held while any pad holds A",
     {press_at(100, 1, kPadA), press_at(200, 2, kPadA), release_at(300, 1, kPadA),
      release_at(400, 2, kPadA)},
     {},
     {{150, 320, 240, 0, true}, {350, 320, 240, 0, true}, {410, 320, 240, 0, false}}},
    {"a pad unplugged while A is held lets go of the button",
     {press_at(100, 0, kPadA), unplug_at(500, 0)},
     {},
     {{490, 320, 240, 0, true}, {510, 320, 240, 0, false}}},
    // The sticks: the pointer.
    {"inside the dead zone of 15% the pointer stays",
     {tilt_at(100, 0, kPadLeftX, 0.14), tilt_at(100, 0, kPadLeftY, -0.05),
      tilt_at(100, 0, kPadRightX, -0.1), tilt_at(100, 0, kPadRightY, 0.1)},
     {},
     {{2900, 320, 240, 0, false}}},
    {"full deflection crosses 640 pixels in one second; the edge stops it",
     {mouse_at(50, 0, 100), tilt_at(100, 0, kPadLeftX, 1.0)},
     {},
     {{100, 0, 100, 0, false},
      {350, 160, 100, 3, false},
      {600, 320, 100, 3, false},
      {1100, 639, 100, 0, false}}},
    {"the speed grows with the square of the deflection beyond the dead zone",
     // 0.575 is half way from the dead zone to the edge: a quarter of the speed.
     {mouse_at(50, 100, 400), tilt_at(100, 0, kPadLeftX, 0.575), tilt_at(100, 0, kPadLeftY, -0.0),
      tilt_at(1100, 0, kPadLeftX, 0.0)},
     {},
     {{600, 180, 400, 2, false}, {1100, 260, 400, 2, false}, {2000, 260, 400, 0, false}}},
    {"a diagonal stick moves at the speed of its deflection, up and left too",
     {mouse_at(50, 600, 440), tilt_at(100, 0, kPadRightX, -M_SQRT1_2),
      tilt_at(100, 0, kPadRightY, -M_SQRT1_2), tilt_at(600, 0, kPadRightX, 0),
      tilt_at(600, 0, kPadRightY, 0)},
     {},
     {{700, 600 - 226, 440 - 226, 3, false}}},
    {"two pads' sticks add up, and opposite ones cancel",
     {mouse_at(50, 0, 0), tilt_at(100, 1, kPadLeftX, 1.0), tilt_at(100, 2, kPadRightX, 1.0),
      tilt_at(350, 2, kPadRightX, -1.0), tilt_at(350, 1, kPadLeftY, 0.0)},
     {},
     {{350, 320, 0, 3, false}, {1000, 320, 0, 3, false}}},
    {"a pad unplugged while its stick is out stops the pointer",
     {mouse_at(50, 0, 240), tilt_at(100, 0, kPadLeftX, 1.0), unplug_at(350, 0)},
     {},
     {{350, 160, 240, 3, false}, {2000, 160, 240, 3, false}}},
    {"the mouse moved during a glide: the glide goes on from there",
     {mouse_at(50, 0, 240), tilt_at(100, 0, kPadLeftX, 1.0), mouse_at(350, 400, 100),
      tilt_at(600, 0, kPadLeftX, 0.0)},
     {},
     {{360, 406, 100, 3, false}, {700, 560, 100, 3, false}}},
    {"the keyboard and the mouse play beside a pad",
     {press_at(100, 0, kPadA), mouse_at(200, 30, 40), release_at(300, 0, kPadA),
      press_at(400, 0, kPadStart)},
     {{kSpace, 400}, {'k', 500}},
     {{250, 30, 40, 0, true}, {310, 30, 40, 0, false}}},
};

// pause_ms: the program's pause between its looks at the keys and the
// pointer; 0 has it poll without one.
void check(const Case& c, int pause_ms = 0) {
  HeadlessHost host;
  for (const Event& e : c.script) {
    host.at(e.at_ms, [e](Machine& m) {
      switch (e.kind) {
        case Event::press:
        case Event::release:
          pad_button(m, e.pad, e.which, e.kind == Event::press);
          break;
        case Event::tilt:
          pad_axis(m, e.pad, e.which, e.value);
          break;
        case Event::unplug:
          pad_removed(m, e.pad);
          break;
        case Event::mouse:
          pointer_at(m, e.which, static_cast<int>(e.value));
          break;
      }
    });
  }
  // A key typed beside the pads, where a case expects it.
  for (const KeyAt& k : c.keys)
    if (k.key == 'k') host.key(k.at_ms, 'k', 0x25);
  std::vector<KeyAt> keys;
  struct Sample {
    double at_ms;
    int x, y;
    bool left;
  };
  std::vector<Sample> samples;
  ASSERT_EQ(run(host,
                [&] {
                  (void)mouse2::MOUSEISPRESENT();
                  while (host.elapsed_ms() < kRun) {
                    while (KEYPRESSED()) {
                      int key = READKEY();
                      if (key == 0) key = 256 + READKEY();
                      keys.push_back({key, std::round(host.elapsed_ms())});
                    }
                    // The moment of the answers is after the calls: one may wait.
                    Sample s{0, mouse2::MOUX(), mouse2::MOUY(), mouse2::LBPRESSED()};
                    s.at_ms = host.elapsed_ms();
                    if (samples.empty() || s.x != samples.back().x || s.y != samples.back().y ||
                        s.left != samples.back().left)
                      samples.push_back(s);
                    if (pause_ms > 0) DELAY(static_cast<std::uint16_t>(pause_ms));
                  }
                }),
            0);
  std::vector<KeyAt> want = c.keys;
  for (KeyAt& k : want) k.at_ms = std::round(k.at_ms);
  ASSERT_EQ(keys.size(), want.size()) << ::testing::PrintToString(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].key, want[i].key) << "key " << i;
    // Within a pause, a repeat comes at the first look of the host at or after
    // its time, and waits in the buffer for the program's next look.
    EXPECT_GE(keys[i].at_ms, want[i].at_ms - 1) << "key " << i;
    EXPECT_LE(keys[i].at_ms, want[i].at_ms + (pause_ms > 0 ? pause_ms + 8 : 0) + 1) << "key " << i;
  }
  for (const SeenAt& s : c.seen) {
    SCOPED_TRACE("at " + std::to_string(s.at_ms) + " ms");
    const Sample* now = nullptr;
    for (const Sample& got : samples)
      if (got.at_ms <= s.at_ms) now = &got;
    ASSERT_NE(now, nullptr);
    EXPECT_NEAR(now->x, s.x, s.within);
    EXPECT_NEAR(now->y, s.y, s.within);
    EXPECT_EQ(now->left, s.left);
  }
}

TEST(Gamepad, Mapping) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    check(c);
  }
}

// A program that pauses between its looks, as a game's DELAY between two
// polls, sees the same keys: a held direction still repeats on the grid of
// its press, 500 ms and then every 30th of a second, each repeat waiting in
// the buffer for the next look, with no drift however late the looks fall.
TEST(Gamepad, HeldDirectionsRepeatOnTimeThroughPausesBetweenLooks) {
  // The host's looks keep their own grid, so a repeat due less than a look
  // period before its direction is let go may find it let go already.
  const auto due_just_before_a_release = [](const Case& c) {
    for (const Event& e : c.script)
      if (e.kind == Event::release || e.kind == Event::unplug)
        for (const KeyAt& k : c.keys)
          if (k.at_ms < e.at_ms && k.at_ms >= e.at_ms - 8) return true;
    return false;
  };
  for (const int pause_ms : {70, 45, 20, 5}) {
    for (const Case& c : kCases) {
      // The pointer's cases sample it at every look.
      if (!c.seen.empty() || due_just_before_a_release(c)) continue;
      SCOPED_TRACE(std::string(c.what) + ", looks " + std::to_string(pause_ms) + " ms apart");
      check(c, pause_ms);
    }
  }
}

}  // namespace

namespace {

// The repeat itself, look by look: a look that comes late by less than a
// period still leaves the next repeat on the grid of the press; one that
// comes later than that gives one repeat, not a burst, and the grid starts
// again from it.
TEST(Gamepad, ARepeatKeepsItsGridThroughLateLooks) {
  constexpr std::int64_t D = pad_rule::kRepeatDelay, P = pad_rule::kRepeatPeriod, ms = 1'000'000;
  struct Look {
    std::int64_t at;  // from the press
    bool due;
    std::int64_t next;  // the repeat after it, from the press
  };
  struct Row {
    const char* what;
    std::vector<Look> looks;
  };
  const Row kRows[] = {
      {"looks on time", {{D - 1, false, D}, {D, true, D + P}, {D + P, true, D + 2 * P}}},
      {"looks 20 ms late",
       {{D + 20 * ms, true, D + P},
        {D + P + 20 * ms, true, D + 2 * P},
        {D + P + 21 * ms, false, D + 2 * P},
        {D + 2 * P + 20 * ms, true, D + 3 * P}}},
      {"looks a few ms late, as the host's grid of looks falls",
       {{D + 4 * ms, true, D + P},
        {D + P + 7 * ms, true, D + 2 * P},
        {D + 2 * P + 1 * ms, true, D + 3 * P}}},
      {"a look later than a period: one repeat, then a grid from it",
       {{D + 50 * ms, true, D + 50 * ms + P},
        {D + 51 * ms, false, D + 50 * ms + P},
        {D + 50 * ms + P, true, D + 50 * ms + 2 * P}}},
      {"a look a whole period late: one repeat, not two at once",
       {{D + P, true, D + 2 * P}, {D + P, false, D + 2 * P}}},
      {"looks every 70 ms",
       {{490 * ms, false, D}, {560 * ms, true, 560 * ms + P}, {630 * ms, true, 630 * ms + P}}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    const std::int64_t press = 1'000 * ms;
    KeyRepeat repeat;
    repeat.press(press);
    for (const Look& look : row.looks) {
      SCOPED_TRACE("a look at " + std::to_string(look.at / ms) + " ms");
      EXPECT_EQ(repeat.due(press + look.at), look.due);
      EXPECT_EQ(repeat.next() - press, look.next);
    }
    repeat.release();
    EXPECT_FALSE(repeat.due(press + 10'000 * ms));
  }
}

// A stick held out moves the pointer at every look the program's wait allows
// for it, in steps of the distance one look period covers: smoothly, not in
// jumps at the pace of the wait's bound.
TEST(Gamepad, AHeldStickGlidesThePointerSmoothly) {
  for (const double deflection : {1.0, 0.4}) {
    SCOPED_TRACE("deflection " + std::to_string(deflection));
    HeadlessHost host;
    host.move(50, 0, 240);
    host.at(100, [deflection](Machine& m) { pad_axis(m, 0, kPadLeftX, deflection); });
    std::vector<std::pair<double, int>> moves;  // (ms, x) at each change the program sees
    ASSERT_EQ(run(host,
                  [&] {
                    (void)mouse2::MOUSEISPRESENT();
                    while (host.elapsed_ms() < 700) {
                      const int x = mouse2::MOUX();
                      if (moves.empty() || x != moves.back().second)
                        moves.push_back({host.elapsed_ms(), x});
                    }
                  }),
              0);
    ASSERT_GT(moves.size(), 10u);
    const double out = (deflection - 0.15) / 0.85, per_ms = 0.64 * out * out;
    // moves[0] and [1]: the start and the mouse's move; [2] the glide's first step.
    for (std::size_t i = 3; i < moves.size(); ++i) {
      const double gap = moves[i].first - moves[i - 1].first;
      const int step = moves[i].second - moves[i - 1].second;
      EXPECT_LE(gap, std::max(9.0, 1.5 / per_ms)) << "move " << i;
      EXPECT_LE(step, static_cast<int>(per_ms * 9) + 1) << "move " << i;
    }
  }
}

// The glide goes on through the program's pauses: a stick held while the
// program waits out DELAY(100) five times moves the pointer as far as it does
// while the program polls, not by one capped step a pause.
TEST(Gamepad, AHeldStickGlidesThroughPauses) {
  HeadlessHost host;
  host.move(50, 0, 240);
  host.at(100, [](Machine& m) { pad_axis(m, 0, kPadLeftX, 1.0); });
  int before = 0, after = 0;
  ASSERT_EQ(run(host,
                [&] {
                  (void)mouse2::MOUSEISPRESENT();
                  while (host.elapsed_ms() < 150) (void)mouse2::MOUX();
                  before = mouse2::MOUX();
                  for (int i = 0; i < 5; ++i) DELAY(100);
                  after = mouse2::MOUX();
                }),
            0);
  // 640 pixels a second at full deflection: about 320 in the half second.
  EXPECT_NEAR(after - before, 320, 20);
}

// After a stall (the process was stopped, the machine suspended) the first
// look covers a long stretch of time: a held stick then moves the pointer by
// at most the longest step, not across the screen to its edge.
TEST(Gamepad, AfterAStallAHeldStickMovesThePointerOneStep) {
  // A host whose clock the program moves; its sleeps end when asked.
  class StallHost : public HeadlessHost {
   public:
    std::int64_t real = 5'000'000'000;
    std::int64_t now_ns() override { return real; }
    Wake sleep_until(std::int64_t earliest, std::int64_t) override {
      real = std::max(real, earliest);
      return Wake::deadline;
    }
  };
  struct Stall {
    double ms;
    double deflection;
  };
  const Stall kStalls[] = {{2000, 1.0}, {2000, 0.5}, {600, 1.0}, {30, 1.0}};
  for (const Stall& stall : kStalls) {
    SCOPED_TRACE(std::to_string(stall.ms) + " ms at deflection " +
                 std::to_string(stall.deflection));
    StallHost host;
    int before = 0, after = 0;
    ASSERT_EQ(run(host,
                  [&] {
                    Machine& m = machine();
                    (void)mouse2::MOUSEISPRESENT();
                    pointer_at(m, 0, 240);
                    pad_axis(m, 0, kPadLeftX, stall.deflection);
                    const std::int64_t start = host.real;
                    while (host.real < start + 200'000'000) (void)mouse2::MOUX();
                    before = mouse2::MOUX();
                    host.real += static_cast<std::int64_t>(stall.ms * 1e6);
                    after = mouse2::MOUX();
                  }),
              0);
    const double out = (stall.deflection - 0.15) / 0.85;
    const double per_ms = 0.64 * out * out;
    // The step covers the stall, and the time since the last look (under a
    // look period), up to the longest step: 50 ms of the glide.
    const double longest = 50;
    EXPECT_GE(after - before, per_ms * std::min(stall.ms, longest) - 1);
    EXPECT_LE(after - before, per_ms * std::min(stall.ms + 8, longest) + 1);
  }
}

}  // namespace
