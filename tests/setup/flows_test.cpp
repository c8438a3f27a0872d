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

struct Flow {
  const char* what;
  std::function<void(HeadlessHost&)> script;
  std::optional<char> digit;  // what param.dat holds afterwards; nothing: as it was
  double ends_at_ms;          // the event that ends the program
  std::optional<unsigned char> last_key = {};
  std::optional<std::int16_t> chosen = {};
};

using Points = std::vector<std::pair<int, int>>;

// Clicks at each point, one every 300 ms from at_ms on.
void click_all(HeadlessHost& h, double at_ms, const Points& points) {
  for (const auto& [x, y] : points) {
    h.click(at_ms, x, y);
    at_ms += 300;
  }
}

// The edge lines and the nearest outside points of a box spanning x 250..420.
Points edges(int top, int bottom) {
  const int mid = (top + bottom) / 2;
  return {{250, mid},    {420, mid}, {335, top}, {335, bottom},  {250, top},
          {420, bottom}, {249, mid}, {421, mid}, {335, top - 1}, {335, bottom + 1}};
}

Points operator+(Points a, const Points& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Flow> kFlows = {
    {"Config, then 386",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 300, 130);
     },
     '3',
     2000,
     {},
     11},
    {"Config, then 486",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 335, 230);
     },
     '4',
     2000,
     {},
     13},
    {"Config, then Pentium",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 335, 330);
     },
     '5',
     2000,
     {},
     15},
    {"386 at the inner top-left corner",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 251, 101);
     },
     '3', 2000},
    {"486 at the inner bottom-right corner",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 419, 259);
     },
     '4', 2000},
    {"Pentium at the inner bottom-left corner",
     [](HeadlessHost& h) {
       click_config(h);
       h.click(2000, 251, 359);
     },
     '5', 2000},
    {"Config at its inner top-right corner, then 386",
     [](HeadlessHost& h) {
       h.click(1000, 419, 201);
       h.click(2000, 300, 130);
     },
     '3', 2000},
    {"Quit", [](HeadlessHost& h) { h.click(1000, 335, 330); }, std::nullopt, 1000},
    {"Quit at its inner bottom-right corner", [](HeadlessHost& h) { h.click(1000, 419, 359); },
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
     [](HeadlessHost& h) { h.click(1000, 300, 230, 1000).key(3000, kEsc); }, std::nullopt, 3000},
    {"clicks on the edges or outside the first screen's boxes do nothing",
     [](HeadlessHost& h) {
       click_all(h, 1000, edges(200, 260) + edges(300, 360) + Points{{335, 280}, {100, 100}});
       click_config(h, 8000);
       h.click(9000, 300, 130);
     },
     '3', 9000},
    {"clicks on the edges or outside the second screen's boxes do nothing",
     [](HeadlessHost& h) {
       click_config(h);
       click_all(h, 2000,
                 edges(100, 160) + edges(200, 260) + edges(300, 360) +
                     Points{{335, 180}, {335, 280}, {200, 130}});
       h.click(12500, 335, 330);
     },
     '5', 12500},
    {"right and middle buttons do nothing",
     [](HeadlessHost& h) {
       h.move(900, 300, 230).button_down(1000, 2).button_up(1100, 2);
       h.button_down(1300, 4).button_up(1400, 4);
       click_config(h, 2000);
       h.move(2900, 300, 130).button_down(3000, 6).button_up(3100, 6);
       h.click(4000, 335, 230);
     },
     '4', 4000},
    {"other keys are taken and ignored on both screens",
     [](HeadlessHost& h) {
       h.key(500, 'x').key(600, 13).extended_key(700, 72).extended_key(750, 59);
       click_config(h);
       h.key(1500, 'y').key(1600, 'z');
       h.click(2000, 300, 130);
     },
     '3', 2000, 'z', 11},
    {"Esc while the button is held inside Config: the second screen drops the choice",
     [](HeadlessHost& h) {
       // Both are there before the first screen's loop makes its first pass.
       h.move(1, 300, 230).button_down(2).key(3, kEsc).button_up(1000);
       h.click(2000, 300, 130);
     },
     std::nullopt, 2000, kEsc, 11},
};

TEST(SetupFlows, ParamDatAndEnd) {
  const std::optional<std::string> olds[] = {std::nullopt, std::string("9\r\n")};
  for (const Flow& flow : kFlows) {
    for (const std::optional<std::string>& old : olds) {
      SCOPED_TRACE(std::string(flow.what) + (old ? ", param.dat there" : ", no param.dat"));
      SetupRun r;
      if (old) r.dir.write("param.dat", *old);
      flow.script(r.host);
      EXPECT_EQ(r.run(), 0);
      EXPECT_EQ(r.param(),
                flow.digit ? std::optional<std::string>(std::string(1, *flow.digit)) : old);
      // Ended by that event, promptly, and not before.
      EXPECT_GE(r.end_ms(), flow.ends_at_ms);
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
  HeadlessHost reference({.terminal = true});
  platform::run(reference, [] {
    platform::TEXTCOLOR(platform::LIGHTGRAY);
    platform::TEXTBACKGROUND(platform::BLACK);
    platform::CLRSCR();
  });
  ASSERT_FALSE(reference.console.empty());

  SetupRun r({.terminal = true});
  // The program found the text screen in other colours.
  r.host.at(0, [](platform::Machine& m) {
    m.text.set_color(platform::YELLOW);
    m.text.set_background(platform::BLUE);
  });
  click_config(r.host);
  r.host.click(2000, 300, 130);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.host.console, reference.console);
  EXPECT_EQ(r.host.monitors, (std::vector{platform::Monitor::graphics, platform::Monitor::text}));
  EXPECT_TRUE(r.host.pointer_visible_at_exit);
  const platform::TextCells& t = r.host.final_text;
  EXPECT_FALSE(t.has_text());
  for (std::uint8_t a : t.attrs) ASSERT_EQ(a, platform::TextCells::kLightGreyOnBlack);
  EXPECT_EQ(t.cursor_x, 0);
  EXPECT_EQ(t.cursor_y, 0);
}

}  // namespace
}  // namespace setup_test
