// Waiting for the player: a run of input calls whose answers do not change
// lets the host wait for input; anything else between them keeps the program
// polling; after the wait the answers and the clock are those of that moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/time/costs.h"
#include "core/machine.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/observer.h"

namespace {

using namespace platform;
using cost::kMilli;

// A host whose real clock moves only when it sleeps or waits. Each input wait
// is logged and either runs the test's action or lasts until its bound. It
// watches its own runs.
class IdleHost : public Host, public Observer {
 public:
  IdleHost() : Host(Settings{.display = true}) {}
  std::int64_t real = 5000 * kMilli;
  struct Wait {
    std::int64_t at, bound;
  };
  std::vector<Wait> waits;
  std::function<void(Machine&)> during_wait;
  std::vector<std::int64_t> sleeps;  // deadlines slept to

  std::int64_t now_ns() override { return real; }
  Wake sleep_until(std::int64_t earliest, std::int64_t latest) override {
    if (waiting_ == nullptr) {
      sleeps.push_back(earliest);
      real = std::max(real, earliest);
      return Wake::deadline;
    }
    Machine& m = *waiting_;
    waiting_ = nullptr;  // one log entry a wait
    waits.push_back({real, latest});
    if (during_wait) {
      during_wait(m);
    } else {
      real = latest;
    }
    return Wake::input;
  }
  void take_input(Machine&) override {}
  bool present(Machine&, const Picture&) override { return true; }
  void write_console(Stream, std::string_view) override {}
  bool on_input_wait(Machine& m) override {
    waiting_ = &m;
    return true;
  }
  void on_resume(Machine&) override { waiting_ = nullptr; }

 private:
  Machine* waiting_ = nullptr;
};

constexpr int kCallsToWait = static_cast<int>(cost::kIdleRun / cost::kDriverCall);

struct Poll {
  const char* name;
  int calls;  // driver calls a pass
  std::function<void()> call;
};

const std::vector<Poll> kPolls{
    {"LBPRESSED", 1, [] { (void)mouse2::LBPRESSED(); }},
    {"MOUX, MOUY", 2, [] { (void)(mouse2::MOUX() + mouse2::MOUY()); }},
    {"KEYPRESSED", 1, [] { (void)KEYPRESSED(); }},
    {"KEYPRESSED and LBPRESSED", 2, [] { (void)(KEYPRESSED() | mouse2::LBPRESSED()); }},
};

TEST(IdlePoll, UnchangedAnswersLeadToAnInputWaitAfterAShortRun) {
  // The run is measured by the calls' own cost: a host running late, within
  // the lateness the clock absorbs or beyond it (the clock then jumps up to
  // real time), does not shorten it.
  for (const std::int64_t late : {std::int64_t{0}, 15 * kMilli, 3 * cost::kGiveUpLate}) {
    for (const Poll& poll : kPolls) {
      SCOPED_TRACE(std::string(poll.name) + ", the host " + std::to_string(late / kMilli) +
                   " ms late");
      IdleHost host;
      int calls = 0;
      std::int64_t start = 0;
      ASSERT_EQ(run(host,
                    [&] {
                      (void)mouse2::MOUSEISPRESENT();
                      start = machine().now();
                      while (host.waits.empty() && calls < 10 * kCallsToWait) {
                        poll.call();
                        if (++calls == 1) host.real += late;
                      }
                      // Nothing came: the run holds, and each later look waits again.
                      for (int i = 0; i < 3; ++i) poll.call();
                    },
                    {.observer = &host}),
                0);
      ASSERT_GE(host.waits.size(), 4u);
      EXPECT_NEAR(calls * poll.calls, kCallsToWait, 2 * poll.calls);
      EXPECT_EQ(host.waits[0].bound, host.waits[0].at + cost::kInputWaitBound);
      if (late == 0) {
        EXPECT_GE(host.waits[0].at - start, cost::kIdleRun - cost::kSleepAhead);
      }
    }
  }
}

// (what comes between two looks; it keeps the program from waiting)
struct Breaker {
  const char* name;
  std::function<void()> act;
};

const std::vector<Breaker> kBreakers{
    {"a line drawn", [] { DRAW(10, 10, 20, 10, 3); }},
    {"a pause of 1 ms", [] { DELAY(1); }},
    {"a pause of 0 ms", [] { DELAY(0); }},
    {"a clock read",
     [] {
       std::uint16_t h, m, s, c;
       GETTIME(h, m, s, c);
     }},
    {"a console write", [] { WRITE(""); }},
    {"a directory search",
     [] {
       SEARCHREC rec;
       FINDFIRST("nothing.here", 0, rec);
     }},
    {"the pointer shown", [] { mouse2::SHOWPOINTER(); }},
    {"the pointer moved",
     [] {
       Machine& m = machine();
       input::pointer_at(m, (m.mouse.x() + 1) % 600, m.mouse.y());
     }},
    {"the button pressed or released",
     [] {
       Machine& m = machine();
       if (m.mouse.buttons() == 0) {
         input::button_down(m, kLeftButton);
       } else {
         input::button_up(m, kLeftButton);
       }
     }},
    {"a key typed and read",
     [] {
       Machine& m = machine();
       m.keys.push('a', 30);
       (void)KEYPRESSED();
       (void)READKEY();
     }},
};

TEST(IdlePoll, AnythingElseBetweenTheLooksKeepsTheProgramPolling) {
  for (const Breaker& breaker : kBreakers) {
    SCOPED_TRACE(breaker.name);
    IdleHost host;
    ASSERT_EQ(run(host,
                  [&] {
                    (void)mouse2::MOUSEISPRESENT();
                    GRAPHCOLORMODE();
                    for (int i = 0; i < 20 * kCallsToWait; ++i) {
                      (void)mouse2::LBPRESSED();
                      (void)KEYPRESSED();
                      breaker.act();
                    }
                  },
                  {.observer = &host}),
              0);
    EXPECT_TRUE(host.waits.empty()) << host.waits.size() << " input waits";
  }
}

TEST(IdlePoll, AfterTheWaitTheAnswersAndTheClockAreThoseOfThatMoment) {
  // Woken soon (within the lateness the clock would absorb) or late.
  for (const std::int64_t after : {5 * kMilli, 300 * kMilli}) {
    SCOPED_TRACE("woken after " + std::to_string(after / kMilli) + " ms");
    IdleHost host;
    std::int64_t woke = 0;
    host.during_wait = [&](Machine& m) {
      if (host.waits.size() < 3) {  // two waits end at their bound, unchanged
        host.real = host.waits.back().bound;
        return;
      }
      host.real += after;
      woke = host.real;
      input::pointer_at(m, 123, 321);
      input::button_down(m, kLeftButton);
    };
    int x = 0, y = 0, pressed_looks = 0;
    std::int64_t seen_at = 0;
    ASSERT_EQ(run(host,
                  [&] {
                    (void)mouse2::MOUSEISPRESENT();
                    while (!mouse2::LBPRESSED()) {
                    }
                    seen_at = machine().now();
                    pressed_looks = static_cast<int>(host.waits.size());
                    x = mouse2::MOUX();
                    y = mouse2::MOUY();
                  },
                  {.observer = &host}),
              0);
    // The look that waited gave the press; the next looks its place.
    EXPECT_EQ(pressed_looks, 3);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 321);
    // The clock moved up to the moment of the wake, and no further than the call.
    EXPECT_GE(seen_at, woke);
    EXPECT_LE(seen_at, woke + cost::kDriverCall);
  }
}

TEST(IdlePoll, TheClockStaysWithRealTimeAndNeverRunsBackwards) {
  IdleHost host;
  std::vector<std::int64_t> clock_at_waits;
  host.during_wait = [&](Machine& m) {
    clock_at_waits.push_back(m.now());
    if (host.waits.size() == 1) {
      // Woken at once, while the clock is still a little ahead of real time.
      input::pointer_at(m, 1, 1);
      return;
    }
    host.real = host.waits.back().bound;  // a second of nothing each
    if (host.waits.size() == 8) m.keys.push('x', 45);
  };
  std::uint16_t before[4], after[4];
  std::int64_t delay_from = 0, delay_to = 0, wait_start = 0, wait_end = 0;
  ASSERT_EQ(run(host,
                [&] {
                  GETTIME(before[0], before[1], before[2], before[3]);
                  wait_start = host.real;
                  while (!KEYPRESSED() && !mouse2::LBPRESSED()) {
                  }
                  (void)READKEY();
                  GETTIME(after[0], after[1], after[2], after[3]);
                  wait_end = host.real;
                  delay_from = machine().now();
                  DELAY(100);
                  delay_to = machine().now();
                },
                {.observer = &host}),
            0);
  ASSERT_EQ(host.waits.size(), 8u);
  EXPECT_TRUE(std::is_sorted(clock_at_waits.begin(), clock_at_waits.end()));
  // GETTIME saw the seven seconds of waiting, to the hundredth.
  const auto centis = [](const std::uint16_t t[4]) {
    return ((t[0] * 60 + t[1]) * 60 + t[2]) * 100 + t[3];
  };
  const std::int64_t waited_ms = (wait_end - wait_start) / kMilli;
  EXPECT_GE(waited_ms, 7000);
  EXPECT_NEAR(centis(after) - centis(before), static_cast<double>(waited_ms) / 10, 1);
  // A pause after the wait lasts its time, paced from then on.
  EXPECT_EQ(delay_to - delay_from, 100 * kMilli);
  ASSERT_FALSE(host.sleeps.empty());
  EXPECT_EQ(host.sleeps.back(), delay_to);
}

}  // namespace
