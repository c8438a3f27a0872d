// The one clock: costs accumulate on a deadline, the host sleeps only when the
// deadline runs ahead, small lateness is absorbed, large lateness is forgiven.
#include <gtest/gtest.h>

#include <vector>

#include "core/costs.h"
#include "core/machine.h"
#include "headless/headless_host.h"
#include "platform/clock.h"

namespace {

using platform::cost::kMilli;

// A host whose real clock the test moves by hand; sleeping jumps to the
// earliest moment asked for plus a chosen overshoot.
class ManualHost : public platform::HeadlessHost {
 public:
  std::int64_t real = 5 * 1000 * kMilli;
  std::int64_t overshoot = 0;
  std::vector<std::int64_t> sleeps;  // deadlines slept to
  std::int64_t now_ns() override { return real; }
  platform::Wake sleep_until(std::int64_t earliest, std::int64_t) override {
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
