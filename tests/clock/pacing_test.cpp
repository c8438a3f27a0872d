// The one clock: costs accumulate on a deadline, the host sleeps only when the
// deadline runs ahead, small lateness is absorbed, large lateness is forgiven.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/time/costs.h"
#include "core/machine.h"
#include "game_dir.h"
#include "headless/headless_host.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using platform::cost::kMilli;

// A host whose real clock the test moves by hand; sleeping jumps to the
// earliest moment asked for plus a chosen overshoot.
class ManualHost : public platform::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  std::int64_t real = 5 * 1000 * kMilli;
  std::int64_t overshoot = 0;
  std::vector<std::int64_t> sleeps;  // deadlines slept to
  std::vector<std::int64_t> yields;  // when a sleep asked to end at once
  std::int64_t now_ns() override { return real; }
  platform::Wake sleep_until(std::int64_t earliest, std::int64_t latest) override {
    if (earliest == real && latest == real) yields.push_back(real);
    sleeps.push_back(earliest);
    real = earliest + overshoot;
    return platform::Wake::deadline;
  }
};

TEST(Pacing, SleepsOnlyWhenTheDeadlineRunsAheadByAMillisecond) {
  ManualHost host;
  platform::run(host, [&] {
    auto& m = platform::machine();
    const auto start = m.now();
    for (int i = 0; i < 30; ++i) m.charge(30 * platform::cost::kMicro);  // 0.9 ms
    EXPECT_TRUE(host.sleeps.empty());
    m.charge(200 * platform::cost::kMicro);  // 1.1 ms ahead
    ASSERT_EQ(host.sleeps.size(), 1u);
    EXPECT_EQ(host.sleeps[0], start + 1100 * platform::cost::kMicro);
  });
}

TEST(Pacing, OvershootIsAbsorbedSoPausesDoNotDrift) {
  ManualHost host;
  host.overshoot = 300 * platform::cost::kMicro;  // every sleep wakes 0.3 ms late
  platform::run(host, [&] {
    auto& m = platform::machine();
    const auto start = m.now();
    for (int i = 0; i < 100; ++i) platform::DELAY(3);
    // The deadlines stay on the 3 ms grid; the lateness never accumulates.
    EXPECT_EQ(m.now(), start + 300 * kMilli);
    EXPECT_EQ(host.sleeps.back(), start + 300 * kMilli);
  });
}

TEST(Pacing, FarBehindRealTimeTheClockMovesUpWithoutCatchUp) {
  ManualHost host;
  platform::run(host, [&] {
    auto& m = platform::machine();
    host.real += 500 * kMilli;  // the process was descheduled for half a second
    m.charge(10 * platform::cost::kMicro);
    EXPECT_EQ(m.now(), host.real);
    host.sleeps.clear();
    platform::DELAY(3);  // a pause after that still lasts its 3 ms
    ASSERT_EQ(host.sleeps.size(), 1u);
    EXPECT_EQ(host.sleeps[0] - (host.real - 3 * kMilli), 3 * kMilli);
  });
}

// The clock absorbs lateness up to its bound, and beyond it as much as the host
// says its sleeps may end late by design (the page wakes at animation frames).
TEST(Pacing, LatenessWithinTheBoundAndTheHostsOwnIsAbsorbed) {
  constexpr std::int64_t kFrame = 1000 * kMilli / 60;
  struct Late {
    const char* what;
    std::int64_t by_design;  // the host's sleep_lateness_ns
    std::int64_t behind;
    bool absorbed;
  };
  const Late kLate[] = {
      {"a host on time, a little late", 0, 15 * kMilli, true},
      {"a host on time, past the bound", 0, 30 * kMilli, false},
      {"a host that may wake a frame late, past the bound", kFrame, 30 * kMilli, true},
      {"a host that may wake a frame late, past both", kFrame, 40 * kMilli, false},
  };
  for (const Late& late : kLate) {
    SCOPED_TRACE(late.what);
    ManualHost host;
    host.sleep_lateness_ns = late.by_design;
    platform::run(host, [&] {
      auto& m = platform::machine();
      const auto start = m.now();
      host.real += late.behind;
      m.charge(10 * platform::cost::kMicro);
      EXPECT_EQ(m.now(), late.absorbed ? start + 10 * platform::cost::kMicro : host.real);
    });
  }
}

// A program running late never sleeps ahead, but it still gives the host the
// thread (a sleep that ends at once) at its first call once a yield period has
// passed since the host last slept: the page paints and takes its events only
// then. Each yield costs the page a turn of its event loop, so not more often.
TEST(Pacing, ALateProgramYieldsToTheHostOnceAPeriod) {
  using platform::cost::kMicro;
  constexpr std::int64_t kYieldPeriod = 16 * kMilli;
  struct Late {
    const char* what;
    std::int64_t behind;  // how late the program is at the start
    std::int64_t step;    // real time that passes at each call
    std::int64_t cost;    // what each call charges
  };
  const Late kLate[] = {
      {"a little late, which the clock absorbs", 5 * kMilli, 1 * kMilli, 1 * kMilli},
      {"ever later, the clock moving up to real time", 0, 1 * kMilli, 10 * kMicro},
      {"far behind from the start", 300 * kMilli, 250 * kMicro, 50 * kMicro},
      {"in steps of a look period", 0, 8 * kMilli, 2 * kMicro},
  };
  for (const Late& late : kLate) {
    SCOPED_TRACE(late.what);
    ManualHost host;
    const std::int64_t start = host.real;
    platform::run(host, [&] {
      auto& m = platform::machine();
      host.real += late.behind;
      for (int i = 0; i < 400; ++i) {
        host.real += late.step;
        m.charge(late.cost);
      }
    });
    const std::int64_t end = host.real;
    // Never a sleep ahead: every sleep was a yield.
    EXPECT_EQ(host.sleeps.size(), host.yields.size());
    ASSERT_GE(static_cast<std::int64_t>(host.yields.size()),
              (end - start - late.behind) / (kYieldPeriod + late.step));
    // The first as soon as a period has passed since the run began.
    EXPECT_LE(host.yields[0] - start, std::max(kYieldPeriod, late.behind + late.step));
    std::vector<std::int64_t> gaps(host.yields.size());
    std::adjacent_difference(host.yields.begin(), host.yields.end(), gaps.begin());
    const auto [shortest, longest] = std::minmax_element(gaps.begin() + 1, gaps.end());
    EXPECT_GE(*shortest, kYieldPeriod);
    EXPECT_LT(*longest, kYieldPeriod + late.step);
  }
}

// A host that sleeps as long as it may, as the window and the page do: to the
// latest moment asked for, input waking it sooner.
class LongSleeper : public ManualHost {
 public:
  using ManualHost::ManualHost;
  platform::Wake sleep_until(std::int64_t, std::int64_t latest) override {
    sleeps.push_back(latest);
    real = std::max(real, latest);
    return platform::Wake::deadline;
  }
};

TEST(Pacing, APauseCostsOneWakeUpAndShowsItsPictureFirst) {
  testing_support::GameDir dir;  // the graphics driver
  platform::HeadlessHost::Options opts;
  opts.dir = dir.path();
  LongSleeper host(opts);
  std::vector<std::int64_t> frames;
  testing_support::Watch watch;
  watch.frame = [&](std::int64_t at, const platform::Frame&) { frames.push_back(at); };
  int paused = 0;
  platform::run(host,
                [&] {
                  auto& m = platform::machine();
                  std::int16_t driver = platform::DETECT, mode = 0;
                  ASSERT_EQ(platform::INITGRAPH(driver, mode, ""), platform::GROK);
                  platform::DELAY(50);
                  for (const int ms : {100, 30}) {
                    SCOPED_TRACE(ms);
                    frames.clear();
                    host.sleeps.clear();
                    platform::PUTPIXEL(ms, 10, 15);
                    const std::int64_t drawn = host.real;
                    platform::DELAY(ms);
                    // What was drawn goes as the pause begins, not at a look within it.
                    ASSERT_EQ(frames.size(), 1u);
                    EXPECT_EQ(frames[0], drawn);
                    // One sleep, to the first look at or after the pause's end.
                    ASSERT_EQ(host.sleeps.size(), 1u);
                    EXPECT_GE(host.sleeps[0], m.now());
                    EXPECT_LT(host.sleeps[0], m.now() + platform::cost::kLookPeriod);
                    ++paused;
                  }
                },
                {.observer = &watch});
  EXPECT_EQ(paused, 2);
}

// Where input cannot end the host's sleep, the host is woken at every look to
// take it, in a pause as in a wait for the player; where it can, each of them
// is one sleep. The pause ends on time either way.
TEST(Pacing, AHostThatInputCannotWakeIsWokenAtEveryLook) {
  using platform::cost::kLookPeriod;
  // How long each sleep was asked to last at most.
  class Measured : public LongSleeper {
   public:
    using LongSleeper::LongSleeper;
    std::vector<std::int64_t> lengths;
    platform::Wake sleep_until(std::int64_t earliest, std::int64_t latest) override {
      lengths.push_back(latest - real);
      return LongSleeper::sleep_until(earliest, latest);
    }
  };
  for (const bool input_wakes : {false, true}) {
    SCOPED_TRACE(input_wakes ? "input wakes the host" : "input cannot wake the host");
    Measured host;
    host.input_wakes = input_wakes;
    platform::run(host, [&] {
      auto& m = platform::machine();
      const std::int64_t start = m.now();
      platform::DELAY(100);
      EXPECT_EQ(m.now(), start + 100 * kMilli);
      EXPECT_LT(host.real - m.now(), kLookPeriod);
      const auto paused = host.lengths;
      host.lengths.clear();
      // The player's turn: a loop that asks for a key, for two seconds.
      const std::int64_t asked = host.real;
      while (!platform::KEYPRESSED() && host.real < asked + 2000 * kMilli) {
      }
      const auto waited = host.lengths;
      const auto longest = [](const std::vector<std::int64_t>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
      };
      if (input_wakes) {
        EXPECT_EQ(paused.size(), 1u);
        EXPECT_GE(longest(waited), 1000 * kMilli);  // the wait's bound
      } else {
        EXPECT_LE(longest(paused), kLookPeriod);
        EXPECT_GE(paused.size(), static_cast<std::size_t>(100 * kMilli / kLookPeriod));
        EXPECT_LE(longest(waited), kLookPeriod);
        EXPECT_GE(waited.size(), static_cast<std::size_t>(2000 * kMilli / kLookPeriod) - 2);
      }
    });
  }
}

TEST(Pacing, TimeOfDayStartsAtTheHostsTimeAndIsPrivate) {
  platform::HeadlessHost::Options opts;
  opts.start_time_of_day_ms = (23LL * 3600 + 59 * 60 + 59) * 1000 + 990;  // 23:59:59.99
  platform::HeadlessHost host(opts);
  platform::run(host, [&] {
    std::uint16_t h, m, s, c;
    platform::GETTIME(h, m, s, c);
    EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + c, 23595999);
    platform::DELAY(20);  // past midnight: the day wraps
    platform::GETTIME(h, m, s, c);
    EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + c, 1);
    platform::SETTIME(25, 0, 0, 0);  // refused
    platform::GETTIME(h, m, s, c);
    EXPECT_EQ(h, 0);
  });
}

}  // namespace
