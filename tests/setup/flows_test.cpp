// The ways through the two screens, each with what it leaves in param.dat and
// the moment the program ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"
#include "setup_run.h"

namespace setup_test {
namespace {

using platform::HeadlessHost;

constexpr unsigned char kEsc = 27;

// One scripted run and what it must leave. A flow that leaves last_key or chosen unset doesn't
// skip the run, only the check of that one value, so a new flow needs to give them only where they
// matter.
struct Flow {
  const char* what;
  std::function<void(HeadlessHost&)> script;
  std::optional<char> digit;  // what param.dat holds afterwards; nothing: as it was
  double ends_at_ms;          // the event that ends the program
  // Compared with the program's C after the run.
  std::optional<unsigned char> last_key = {};
  // Compared with the program's B after the run: 11 after a click on 386, 13 on 486, 15 on
  // Pentium.
  std::optional<std::int16_t> chosen = {};
};

using game_tables::kSetupConfig, game_tables::kSetupQuit, game_tables::kSetupCpu386,
    game_tables::kSetupCpu486, game_tables::kSetupCpuPentium;
using Points = std::vector<Point>;

// Clicks at each point, one every 300 ms from at_ms on.
void click_all(HeadlessHost& h, double at_ms, const Points& points) {
  // A click holds the button for 100 ms, so a step of 300 ms leaves it up for 200 ms before the
  // next press and each point gets a press of its own.
  for (const Point& p : points) {
    click(h, at_ms, p);
    at_ms += 300;
  }
}

// The edge lines of a box and the nearest points outside them.
Points edges(const Box& b) {
  // Ten points for a box: the middles of its four edge lines, two opposite corners, and one point
  // a single pixel beyond each edge.
  const Point m = b.middle();
  return {{b.x1, m.y},  {b.x2, m.y},     {m.x, b.y1},     {m.x, b.y2},     {b.x1, b.y1},
          {b.x2, b.y2}, {b.x1 - 1, m.y}, {b.x2 + 1, m.y}, {m.x, b.y1 - 1}, {m.x, b.y2 + 1}};
}

// Halfway from one box down to the next, in the gap between them.
Point between(const Box& upper, const Box& lower) {
  // The boxes must be given top first and lie one above the other: the x comes from the upper one
  // alone.
  return {upper.middle().x, (upper.y2 + lower.y1) / 2};
}

// Left of a box, off every box.
Point left_of(const Box& b) { return {b.x1 - 50, b.middle().y}; }

// Takes the left list by value and appends to that copy, so a chain of + leaves the lists it was
// given unchanged.
Points operator+(Points a, const Points& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Entries are filled by position. An empty {} in the fifth place leaves last_key unchecked, so
// that chosen can still be given in the sixth.
const std::vector<Flow> kFlows = {
    {"Config, then 386",
     [](HeadlessHost& h) {
       // This click is over at 1100 ms, so the one at 2000 ms is a fresh press on the second
       // screen.
       click_config(h);
       click(h, 2000, kSetupCpu386);
     },
     '3',
     2000,
     {},
     11},
    {"Config, then 486",
     [](HeadlessHost& h) {
       click_config(h);
       click(h, 2000, kSetupCpu486);
     },
     '4',
     2000,
     {},
     13},
    {"Config, then Pentium",
     [](HeadlessHost& h) {
       click_config(h);
       click(h, 2000, kSetupCpuPentium);
     },
     '5',
     2000,
     {},
     15},
    {"386 at the inner top-left corner",
     [](HeadlessHost& h) {
       click_config(h);
       // The corners of inner() are the outermost points that still count as the box; the flows
       // that click on the edge lines test the other side of that limit.
       click(h, 2000, Point{kSetupCpu386.inner().x1, kSetupCpu386.inner().y1});
     },
     '3', 2000},
    {"486 at the inner bottom-right corner",
     [](HeadlessHost& h) {
       click_config(h);
       click(h, 2000, Point{kSetupCpu486.inner().x2, kSetupCpu486.inner().y2});
     },
     '4', 2000},
    {"Pentium at the inner bottom-left corner",
     [](HeadlessHost& h) {
       click_config(h);
       click(h, 2000, Point{kSetupCpuPentium.inner().x1, kSetupCpuPentium.inner().y2});
     },
     '5', 2000},
    {"Config at its inner top-right corner, then 386",
     [](HeadlessHost& h) {
       click(h, 1000, Point{kSetupConfig.inner().x2, kSetupConfig.inner().y1});
       click(h, 2000, kSetupCpu386);
     },
     '3', 2000},
    {"Quit", [](HeadlessHost& h) { click(h, 1000, kSetupQuit); }, std::nullopt, 1000},
    {"Quit at its inner bottom-right corner",
     [](HeadlessHost& h) {
       click(h, 1000, Point{kSetupQuit.inner().x2, kSetupQuit.inner().y2});
     },
     std::nullopt, 1000},
    {"Esc on the first screen after other keys",
     [](HeadlessHost& h) { h.key(800, 'x').key(1000, kEsc); }, std::nullopt, 1000, kEsc},
    {"Esc on the second screen after other keys",
     [](HeadlessHost& h) {
       click_config(h);
       h.key(1800, 'q').key(2000, kEsc);
     },
     std::nullopt, 2000, kEsc},
    {"the click that opens the second screen, held over 486, chooses nothing",
     [](HeadlessHost& h) {
       // The pointer stays where it clicked Config, so the case means something only while 486
       // comes up at the same height. Moving either box stops the build here.
       static_assert(kSetupConfig.middle().y == kSetupCpu486.middle().y);
       click(h, 1000, kSetupConfig, 1000);
       // The button is up again from 2000 ms. Had the held click chosen 486, the run would have
       // ended long before this key.
       h.key(3000, kEsc);
     },
     std::nullopt, 3000},
    {"clicks on the edges or outside the first screen's boxes do nothing",
     [](HeadlessHost& h) {
       // These are 22 clicks, 10 for each box and 2 more: the last starts at 1000 + 21 * 300 =
       // 7300 ms, well before Config is clicked at 8000. More points would need a later click
       // there.
       click_all(h, 1000,
                 edges(kSetupConfig) + edges(kSetupQuit) +
                     Points{between(kSetupConfig, kSetupQuit), {100, 100}});
       click_config(h, 8000);
       click(h, 9000, kSetupCpu386);
     },
     '3', 9000},
    {"clicks on the edges or outside the second screen's boxes do nothing",
     [](HeadlessHost& h) {
       click_config(h);
       // Here there are 33 clicks, the last at 2000 + 32 * 300 = 11600 ms, before the one on
       // Pentium at 12500.
       click_all(h, 2000,
                 edges(kSetupCpu386) + edges(kSetupCpu486) + edges(kSetupCpuPentium) +
                     Points{between(kSetupCpu386, kSetupCpu486),
                            between(kSetupCpu486, kSetupCpuPentium), left_of(kSetupCpu386)});
       click(h, 12500, kSetupCpuPentium);
     },
     '5', 12500},
    {"right and middle buttons do nothing",
     [](HeadlessHost& h) {
       const Point config = kSetupConfig.middle(), cpu_386 = kSetupCpu386.middle();
       h.move(900, config.x, config.y).button_down(1000, 2).button_up(1100, 2);
       h.button_down(1300, 4).button_up(1400, 4);
       click_config(h, 2000);
       // The 6 presses buttons 2 and 4 together, over a box that a plain click would choose.
       h.move(2900, cpu_386.x, cpu_386.y).button_down(3000, 6).button_up(3100, 6);
       click(h, 4000, kSetupCpu486);
     },
     '4', 4000},
    {"other keys are taken and ignored on both screens",
     [](HeadlessHost& h) {
       h.key(500, 'x').key(600, 13).extended_key(700, 72).extended_key(750, 59);
       click_config(h);
       // The 'z' is the last key before the closing click, and the flow expects C to hold it still
       // at the end.
       h.key(1500, 'y').key(1600, 'z');
       click(h, 2000, kSetupCpu386);
     },
     '3', 2000, 'z', 11},
    {"Esc while the button is held inside Config: the second screen drops the choice",
     [](HeadlessHost& h) {
       // Both are there before the first screen's loop makes its first pass.
       const Point config = kSetupConfig.middle();
       // The single argument of button_down and button_up is the time; the button is left to its
       // default. The release at 1000 ms makes the click at 2000 a new press, which sets B to 11
       // and ends the run, yet param.dat stays as it was.
       h.move(1, config.x, config.y).button_down(2).key(3, kEsc).button_up(1000);
       click(h, 2000, kSetupCpu386);
     },
     std::nullopt, 2000, kEsc, 11},
};

TEST(SetupFlows, ParamDatAndEnd) {
  // No flow writes a 9, and the old file is longer than the single digit a choice leaves. After a
  // choice of 386 the file must read "3" alone, so a leftover line end would fail as well.
  const std::optional<std::string> olds[] = {std::nullopt, std::string("9\r\n")};
  for (const Flow& flow : kFlows) {
    for (const std::optional<std::string>& old : olds) {
      SCOPED_TRACE(std::string(flow.what) + (old ? ", param.dat there" : ", no param.dat"));
      // A new folder, host and program for each pairing, so no run sees the file or globals of
      // another.
      SetupRun r;
      if (old) r.dir.write("param.dat", *old);
      // This only queues the input; the host plays it during run().
      flow.script(r.host);
      EXPECT_EQ(r.run(), 0);
      EXPECT_EQ(r.param(),
                flow.digit ? std::optional<std::string>(std::string(1, *flow.digit)) : old);
      // Ended by that event, promptly, and not before.
      EXPECT_GE(r.end_ms(), flow.ends_at_ms);
      // The upper limit catches a program that missed its event and was ended by something later.
      EXPECT_LT(r.end_ms(), flow.ends_at_ms + 200);
      EXPECT_EQ(r.host.console, "");
      EXPECT_TRUE(r.host.errors.empty());
      if (flow.last_key) {
        EXPECT_EQ(r.s.C, *flow.last_key);
      }
      if (flow.chosen) {
        EXPECT_EQ(r.s.B, *flow.chosen);
      }
    }
  }
}

// Every run through the second screen opens the graphics screen once and
// leaves it once, the pointer as the screens left it.
TEST(SetupFlows, ClosingGoesBackToAClearedGreyOnBlackTextScreen) {
  // The expected console bytes come from running the same three calls in a host of their own, so
  // the test spells out no escape codes.
  HeadlessHost reference({.terminal = true});
  platform::run(reference, [] {
    platform::TEXTCOLOR(platform::LIGHTGRAY);
    platform::TEXTBACKGROUND(platform::BLACK);
    platform::CLRSCR();
  });
  // Two empty consoles would compare equal and prove nothing.
  ASSERT_FALSE(reference.console.empty());

  SetupRun r({.terminal = true});
  // The program found the text screen in other colours.
  r.host.at(0, [](platform::Machine& m) {
    // Colours unlike the grey on black expected at the end, so the closing can't pass just because
    // the screen started out right.
    m.text.set_color(platform::YELLOW);
    m.text.set_background(platform::BLUE);
  });
  click_config(r.host);
  click(r.host, 2000, kSetupCpu386);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.host.console, reference.console);
  EXPECT_EQ(r.host.monitors, (std::vector{platform::Monitor::graphics, platform::Monitor::text}));
  // Recorded as the program ends, and false until then, so it also shows that the end was reached.
  EXPECT_TRUE(r.pointer_visible_at_exit);
  const platform::TextCells& t = r.host.final_text;
  // Blank cells can still carry a wrong colour, so the attributes are checked on their own below.
  EXPECT_FALSE(t.has_text());
  for (std::uint8_t a : t.attrs) ASSERT_EQ(a, platform::TextCells::kLightGreyOnBlack);
  EXPECT_EQ(t.cursor_x, 0);
  EXPECT_EQ(t.cursor_y, 0);
}

}  // namespace
}  // namespace setup_test
