// The keyboard buffer, the mouse driver through MOUSE2, and the time-of-day
// clock, as a program on the headless host sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/time/costs.h"
#include "core/machine.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"

namespace {

using namespace platform;

// Forwards to run and hands back its exit code. The tests compare that code with 0 before they
// judge what the program stored through its captured references.
int run_on(HeadlessHost& host, const std::function<void()>& program) { return run(host, program); }

// Everything a program can read from the keyboard once the keys are in.
std::vector<int> drain() {
  // An extended key adds two entries, 0 and then its scan code, because KEYPRESSED stays true
  // between them. The loop looks before each read, so READKEY is not left waiting on an empty
  // buffer.
  std::vector<int> got;
  while (KEYPRESSED()) got.push_back(READKEY());
  return got;
}

TEST(Keyboard, AnExtendedKeyGivesZeroThenItsScanCode) {
  HeadlessHost host;
  // The first argument is the time in milliseconds. All three keys arrive at 1 ms, so their order
  // in the buffer is the order of these calls.
  host.extended_key(1, 72).key(1, 'a', 30).extended_key(1, 80);
  std::vector<int> got;
  std::vector<bool> pressed;
  ASSERT_EQ(run_on(host,
                   [&] {
                     // Lets the emulated time pass the keys' 1 ms; without it the first look would
                     // come before they arrive.
                     DELAY(5);
                     // Three keys take five reads: 0 and 72, then 'a', then 0 and 80.
                     for (int i = 0; i < 5; ++i) {
                       pressed.push_back(KEYPRESSED());
                       got.push_back(READKEY());
                     }
                     // The sixth look, after the fifth read, must find the buffer empty.
                     pressed.push_back(KEYPRESSED());
                   }),
            0);
  EXPECT_EQ(got, (std::vector<int>{0, 72, 'a', 0, 80}));
  // KEYPRESSED stays true between the 0 and the scan code.
  EXPECT_EQ(pressed, (std::vector<bool>{true, true, true, true, true, false}));
}

TEST(Keyboard, AFullBufferOfFifteenDropsTheNextKey) {
  HeadlessHost host;
  // The letters 'a' to 'n' take fourteen places and leave exactly one.
  for (int i = 0; i < 14; ++i) host.key(1, static_cast<std::uint8_t>('a' + i));
  host.extended_key(1, 75);  // the fifteenth: one key, two characters
  host.key(1, 'z');          // dropped
  // The first pause ends near 5 ms and the first drain empties the buffer. This key then arrives
  // during the second pause, which ends near 10 ms, so it lands in second.
  host.key(8, 'y');          // after a read there is room again
  std::vector<int> first, second;
  ASSERT_EQ(run_on(host,
                   [&] {
                     DELAY(5);
                     first = drain();
                     DELAY(5);
                     second = drain();
                   }),
            0);
  std::vector<int> expected;
  for (int i = 0; i < 14; ++i) expected.push_back('a' + i);
  // The capacity counts keys, not characters: fifteen keys give 14 + 2 = 16 values, with no 'z'
  // among them.
  expected.insert(expected.end(), {0, 75});
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, std::vector<int>{'y'});
}

TEST(Keyboard, KeyPressedLeavesTheKeyAndReadKeyWaitsForOne) {
  HeadlessHost host;
  host.key(300, 27);
  // Starts as the opposite of the expected answer, so a look that was never made cannot pass.
  bool before = true;
  int key = -1;
  double at_ms = 0;
  ASSERT_EQ(run_on(host,
                   [&] {
                     before = KEYPRESSED();
                     // The body is empty, so the emulated time has to reach 300 ms through the
                     // KEYPRESSED calls themselves.
                     while (!KEYPRESSED()) {
                     }
                     // A second look is still true, which shows that the look that ended the loop
                     // did not take the key.
                     EXPECT_TRUE(KEYPRESSED());
                     key = READKEY();
                     at_ms = host.elapsed_ms();
                   }),
            0);
  EXPECT_FALSE(before);
  EXPECT_EQ(key, 27);
  EXPECT_GE(at_ms, 300);
  // The program may notice the key up to 2 ms after its arrival, but not later.
  EXPECT_LT(at_ms, 302);
}

TEST(Mouse, PresentOnlyWithADisplay) {
  for (bool display : {true, false}) {
    SCOPED_TRACE(display ? "display" : "no display");
    HeadlessHost host(HeadlessHost::Options{.display = display});
    // Starts as the wrong answer for this case, so the call has to set it.
    bool present = !display;
    ASSERT_EQ(run_on(host, [&] { present = mouse2::MOUSEISPRESENT(); }), 0);
    EXPECT_EQ(present, display);
  }
}

TEST(Mouse, VisibilityLevel) {
  struct Case {
    const char* what;
    std::vector<char> calls;  // r reset, s show, h hide
    bool visible;
  };
  // The expected values follow a level that a show raises no higher than "shown" while hides add
  // up. Counting shown as 0, "r s s s h" goes -1, 0, 0, 0, -1 and ends hidden; "r s h h s" goes
  // -1, 0, -1, -2, -1 and ends hidden too.
  const Case cases[] = {
      {"hidden after the reset", {'r'}, false},
      {"one show shows", {'r', 's'}, true},
      {"three shows then one hide hides", {'r', 's', 's', 's', 'h'}, false},
      {"and the next show shows again", {'r', 's', 's', 's', 'h', 's'}, true},
      {"two hides need two shows", {'r', 's', 'h', 'h', 's'}, false},
      {"the reset hides a shown pointer", {'r', 's', 'r'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    // Starts as the opposite of the expected state, so the comparison depends on the value read at
    // the end of the run.
    bool visible = !c.visible;
    ASSERT_EQ(run_on(host,
                     [&] {
                       for (char call : c.calls) {
                         if (call == 'r') (void)mouse2::MOUSEISPRESENT();
                         if (call == 's') mouse2::SHOWPOINTER();
                         if (call == 'h') mouse2::HIDEPOINTER();
                       }
                       visible = machine().mouse.visible();
                     }),
              0);
    EXPECT_EQ(visible, c.visible);
  }
}

TEST(Mouse, PositionIsClampedToThe640By480Space) {
  struct Case {
    // The place the host reports is signed and may lie outside the screen; the place the program
    // reads is unsigned.
    int x, y;
    std::uint16_t mx, my;
  };
  // Each axis is limited by itself to 0..639 and 0..479: (-5, -10) becomes (0, 0) and (700, 500)
  // becomes (639, 479). The corners and an inner point must come through unchanged.
  const Case cases[] = {{-5, -10, 0, 0},
                        {0, 0, 0, 0},
                        {639, 479, 639, 479},
                        {700, 500, 639, 479},
                        {320, 17, 320, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    HeadlessHost host;
    host.move(1, c.x, c.y);
    // No case expects 1 on either axis, so a value left unread fails.
    std::uint16_t mx = 1, my = 1;
    ASSERT_EQ(run_on(host,
                     [&] {
                       (void)mouse2::MOUSEISPRESENT();
                       DELAY(5);
                       mx = mouse2::MOUX();
                       my = mouse2::MOUY();
                     }),
              0);
    EXPECT_EQ(mx, c.mx);
    EXPECT_EQ(my, c.my);
  }
}

TEST(Mouse, OnlyTheLeftButtonCounts) {
  struct Case {
    unsigned buttons;
    bool left;
  };
  // The buttons are a bit mask with 1 for the left. 6 is 2 + 4 and lacks it; 7 is 1 + 2 + 4 and
  // has it, whatever else is down.
  for (Case c : {Case{1, true}, Case{2, false}, Case{4, false}, Case{6, false}, Case{7, true}}) {
    SCOPED_TRACE(c.buttons);
    HeadlessHost host;
    host.button_down(1, c.buttons);
    bool left = !c.left;
    ASSERT_EQ(run_on(host,
                     [&] {
                       (void)mouse2::MOUSEISPRESENT();
                       DELAY(5);
                       left = mouse2::LBPRESSED();
                     }),
              0);
    EXPECT_EQ(left, c.left);
  }
}

// A held button is a level; a press released before the driver is asked again
// (a tap, a click sent whole) is still seen, until the host's next look.
TEST(Mouse, AHeldButtonIsALevelAndAClickIsSeen) {
  HeadlessHost host;
  host.button_down(10, 1).button_up(10, 1);  // released before the driver is asked again
  host.button_down(30, 1).button_up(60, 1);
  std::vector<double> click, held;
  ASSERT_EQ(run_on(host,
                   [&] {
                     (void)mouse2::MOUSEISPRESENT();
                     // Polls up to 80 ms, well past the last release at 60 ms. Each look that
                     // finds the button down is filed by its time: before 30 ms it belongs to the
                     // click, from then on to the held press.
                     while (host.elapsed_ms() < 80)
                       if (mouse2::LBPRESSED())
                         (host.elapsed_ms() < 30 ? click : held).push_back(host.elapsed_ms());
                   }),
            0);
  ASSERT_FALSE(click.empty()) << "the click is seen";
  EXPECT_GE(click.front(), 10);
  // kLookPeriod is in nanoseconds, so dividing by 1e6 gives milliseconds; the extra 0.1 leaves
  // room for the looks' own cost.
  EXPECT_LT(click.back(), 10 + cost::kLookPeriod / 1e6 + 0.1) << "until the next look";
  ASSERT_FALSE(held.empty());
  EXPECT_GE(held.front(), 30);
  // One millisecond of slack after the release at 60 ms.
  EXPECT_LE(held.back(), 61);
  EXPECT_GT(held.size(), 10u) << "the held button, at every look";
}

// Runs body in a program that has reset the mouse driver.
void with_the_mouse(const std::function<void(Machine&)>& body) {
  // Each call gets a fresh host, so no button or pointer state carries over from one case to the
  // next.
  HeadlessHost host;
  ASSERT_EQ(run_on(host,
                   [&] {
                     (void)mouse2::MOUSEISPRESENT();
                     body(machine());
                   }),
            0);
}

// The driver's button bits (function 3), as the program reads them.
unsigned read_buttons() {
  // The registers start at zero and INTR takes them by reference, so BX holds the driver's answer
  // after the call.
  REGISTERS r{};
  r.AX = 3;
  INTR(0x33, r);
  return r.BX;
}

TEST(Mouse, ButtonsGoDownAndUpOneByOne) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> act;  // after the buttons were read once
    unsigned first, next, later;  // the next two readings, and one after the host's next look
  };
  const std::vector<Case> cases{
      {"a release of a button that is up", [](Machine& m) { input::button_up(m, kLeftButton); },
       0, 0, 0},
      {"the right released, the left held",
       [](Machine& m) {
         // Both presses are read before the right button goes up. Its release therefore shows at
         // once, and only the left bit remains.
         input::button_down(m, kLeftButton | kRightButton);
         (void)read_buttons();
         input::button_up(m, kRightButton);
       },
       kLeftButton, kLeftButton, kLeftButton},
      {"a click before the program looks",
       [](Machine& m) {
         // Nobody reads between press and release, so the press is kept for both readings and is
         // gone after the host's next look.
         input::button_down(m, kLeftButton);
         input::button_up(m, kLeftButton);
       },
       kLeftButton, kLeftButton, 0},
      {"pressed again before the program looks",
       [](Machine& m) {
         // The last event is a press, so the button is really down and the bit outlasts the host's
         // look.
         input::button_down(m, kLeftButton);
         input::button_up(m, kLeftButton);
         input::button_down(m, kLeftButton);
       },
       kLeftButton, kLeftButton, kLeftButton},
      {"all released with the focus, one of them unseen",
       [](Machine& m) {
         // The left press has been read, so release_all clears it at once. The middle press has
         // not, so it alone is still reported until the host's next look.
         input::button_down(m, kLeftButton);
         (void)read_buttons();
         input::button_down(m, kMiddleButton);
         input::release_all(m);
       },
       kMiddleButton, kMiddleButton, 0},
      {"a release after the program looked",
       [](Machine& m) {
         input::button_down(m, kRightButton);
         (void)read_buttons();
         input::button_up(m, kRightButton);
       },
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_the_mouse([&](Machine& m) {
      (void)read_buttons();
      // The reading just before this uses up what was pending, so the readings that follow show
      // only what the case did.
      c.act(m);
      EXPECT_EQ(read_buttons(), c.first);
      EXPECT_EQ(read_buttons(), c.next);
      DELAY(20);  // the host looks meanwhile
      EXPECT_EQ(read_buttons(), c.later);
    });
  }
}

// The composer draws the pointer, so a move of a shown pointer is a new picture.
TEST(Mouse, AMoveOfTheShownPointerChangesThePicture) {
  struct Case {
    const char* name;
    int x, y;
    bool shown, changed;
  };
  const std::vector<Case> cases{
      {"x only", 330, 240, true, true},      {"y only", 320, 250, true, true},
      {"both", 330, 250, true, true},        {"nowhere", 320, 240, true, false},
      {"hidden", 330, 250, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_the_mouse([&](Machine& m) {
      // Showing comes before the dirty mark is taken below; otherwise the show itself could count
      // as the change.
      if (c.shown) mouse2::SHOWPOINTER();
      // Puts the pointer at the place the cases are measured from. Taking the mark afterwards
      // clears what this move left, so "nowhere" can expect false.
      input::pointer_at(m, 320, 240);
      (void)m.take_dirty();
      input::pointer_at(m, c.x, c.y);
      EXPECT_EQ(m.take_dirty(), c.changed);
    });
  }
}

TEST(Clock, SetTimeThenDelayReadsTheElapsedTime) {
  HeadlessHost host;
  std::uint16_t h = 9, m = 9, s = 9, c = 9;
  const int code = run_on(host, [&] {
    SETTIME(0, 0, 0, 0);
    // 65070 ms is 1 minute, 5 seconds and 7 hundredths. The cost of the calls must stay under one
    // hundredth for the exact comparison to hold.
    DELAY(65070);
    GETTIME(h, m, s, c);
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ((std::vector<int>{h, m, s, c}), (std::vector<int>{0, 1, 5, 7}));
}

TEST(Clock, StartsAtTheHostsTimeOfDayAndIgnoresAnImpossibleTime) {
  // The start is 23:59:59, one second before midnight, so that the later pause crosses into the
  // next day.
  HeadlessHost host(
      HeadlessHost::Options{.start_time_of_day_ms = ((23 * 60 + 59) * 60 + 59) * 1000LL});
  std::vector<int> start, after_bad, next_day;
  std::int64_t emulated = -1;
  const int code = run_on(host, [&] {
    std::uint16_t h, m, s, c;
    GETTIME(h, m, s, c);
    start = {h, m, s, c};
    const std::int64_t before = machine().now();
    // Each of the three calls has one field just past its range: hour 24, minute 60, hundredth
    // 100. The other fields are zero, so a call that was accepted would change the time read next.
    SETTIME(24, 0, 0, 0);
    SETTIME(0, 60, 0, 0);
    SETTIME(0, 0, 0, 100);
    // Machine time in nanoseconds across the three calls; it must stay under 1,000,000, one
    // millisecond.
    emulated = machine().now() - before;
    GETTIME(h, m, s, c);
    after_bad = {h, m, s, c};
    // Two seconds on from 23:59:59 the hour, minute and second wrap round to 0:00:01.
    DELAY(2000);
    GETTIME(h, m, s, c);
    next_day = {h, m, s, c};
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(start, (std::vector<int>{23, 59, 59, 0}));
  EXPECT_EQ(after_bad, (std::vector<int>{23, 59, 59, 0}));
  EXPECT_EQ(next_day, (std::vector<int>{0, 0, 1, 0}));
  // Setting the clock moves the program's time of day, never the machine's time.
  EXPECT_LT(emulated, 1000000);
}

}  // namespace
