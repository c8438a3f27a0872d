// The drawing costs give the screens their period pace: the menu takes 150 to
// 250 ms to draw (so a click of about 100 ms acts once and a held button
// repeats about five times a second), and a scroll of 541 steps of drawing and
// erasing a size-7 text takes 1.5 to 3 s.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "game_dir.h"
#include "headless/headless_host.h"
#include "platform/screen.h"
#include "turtles.h"

namespace {

using namespace platform;

double ms_for(const std::function<void()>& draw) {
  testing_support::GameDir dir;
  HeadlessHost::Options opts;
  opts.dir = dir.path();
  HeadlessHost host(opts);
  double ms = 0;
  run(host, [&] {
    std::int16_t gd = DETECT, gm = 0;
    ASSERT_EQ(INITGRAPH(gd, gm, ""), GROK);
    SETTEXTSTYLE(8, HORIZDIR, 4);  // fonts loaded before the clock starts
    SETTEXTSTYLE(8, HORIZDIR, 7);
    OUTTEXTXY(0, 0, "");
    const std::int64_t start = machine().now();
    draw();
    ms = static_cast<double>(machine().now() - start) / 1e6;
  });
  return ms;
}

TEST(Costs, TheMenuTakesAFifthOfASecondToDraw) {
  // The game's own drawing of a menu pass: the title picture, the buttons, the texts.
  turtles::Turtles game;
  const double ms = ms_for([&] { game.draw_menu(); });
  EXPECT_GE(ms, 150);
  EXPECT_LE(ms, 250);
}

TEST(Costs, EachIntroScrollTakesOneAndAHalfToThreeSeconds) {
  // The intro's three scrolls, as it makes them.
  struct Scroll {
    const char* text;
    int colour, background, y;
  };
  for (const Scroll& s :
       {Scroll{"ZORVEK WORKS ", LIGHTRED, BLACK, 90}, Scroll{"   present", GREEN, BLACK, 190},
        Scroll{"    ZUVA", YELLOW, BLUE, 290}}) {
    turtles::Turtles game;
    const double ms = ms_for([&] { game.scroll(s.text, s.colour, s.background, s.y); });
    EXPECT_GE(ms, 1500) << s.text;
    EXPECT_LE(ms, 3000) << s.text;
  }
}

}  // namespace
