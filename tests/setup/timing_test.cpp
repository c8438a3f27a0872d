// The cases that hang on which driver call sees a change of the input: a key
// and a click in one pass of a loop, and a release between the first screen's
// loop and its second look at the button. The clock's waits, where input
// arrives, come some tens of calls apart; each case is played with the waits
// moved across a whole period, and the runs are sorted by what the program
// saw.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/costs.h"
#include "setup_run.h"

namespace setup_test {
namespace {

using game_tables::kSetupConfig, game_tables::kSetupCpu386;
using platform::Machine;

constexpr unsigned char kEsc = 27;

// Moves every later wait of the clock earlier by this much emulated time.
void shift(Machine& m, std::int64_t us) { m.charge(us * platform::cost::kMicro); }

TEST(SetupTiming, EscWinsOverAClickInTheSamePassOfTheSecondScreen) {
  int same_pass = 0;
  for (std::int64_t us = 0; us <= 60; us += 5) {
    SCOPED_TRACE("waits moved by " + std::to_string(us) + " us");
    SetupRun r({.time_limit_ms = 10000});
    click_config(r.host);
    r.at_waits({
        {1800, [us](Machine& m) { shift(m, us); }},
        {2000,
         [](Machine& m) {
           m.keys.push(kEsc, 1);
           m.mouse.move_to(kSetupCpu386.middle().x, kSetupCpu386.middle().y);
           platform::input::button_down(m, platform::kLeftButton);
         }},
        {2100, [](Machine& m) { platform::input::button_up(m, platform::kLeftButton); }},
    });
    EXPECT_EQ(r.run(), 0);
    EXPECT_LT(r.end_ms(), 2050);
    if (r.s.C == kEsc) {
      // Esc was read in the pass that took the click, or before it.
      EXPECT_EQ(r.param(), std::nullopt);
      same_pass += r.s.B == 11;
    } else {
      EXPECT_EQ(r.param(), "3");  // the click came one pass earlier
    }
  }
  EXPECT_GT(same_pass, 0) << "no run saw the key and the click in one pass";
}

TEST(SetupTiming, ConfigReleasedBeforeTheSecondLookCloses) {
  int released_between = 0;
  for (std::int64_t us = 0; us < 1000; us += 15) {
    SCOPED_TRACE("next wait " + std::to_string(us) + " us earlier");
    SetupRun r({.time_limit_ms = 10000});
    r.at_waits({
        {1000,
         [us](Machine& m) {
           m.mouse.move_to(kSetupConfig.middle().x, kSetupConfig.middle().y);
           platform::input::button_down(m, platform::kLeftButton);
           shift(m, us);
         }},
        {1000, [](Machine& m) { platform::input::button_up(m, platform::kLeftButton); }},
    });
    r.host.key(3000, kEsc);  // ends the runs where the release came earlier or later
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.param(), std::nullopt);
    if (r.end_ms() < 3000) {
      // The loop took the click, the second look found the button released.
      EXPECT_FALSE(r.drew(" 486"));
      EXPECT_EQ(r.s.A, 20);
      EXPECT_EQ(r.s.C, 0);
      ++released_between;
    }
  }
  EXPECT_GT(released_between, 0) << "no run put the release between the two looks";
}

}  // namespace
}  // namespace setup_test
