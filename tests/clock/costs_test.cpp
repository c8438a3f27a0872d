// The drawing costs give the screens their period pace: a menu-like screen takes
// 150 to 250 ms to draw (so a click of about 100 ms acts once and a held button
// repeats about five times a second), and a scroll of 541 steps of drawing and
// erasing a size-7 text takes 1.5 to 3 s.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "game_dir.h"
#include "game_tables.h"
#include "headless/headless_host.h"
#include "platform/screen.h"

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

void menu_like_screen() {
  static const PointType l1[] = {{50, 100}, {50, 150}, {500, 150}, {600, 125}, {500, 100}};
  static const PointType l2[] = {{50, 250}, {50, 300}, {500, 300}, {600, 275}, {500, 250}};
  static const PointType l3[] = {{100, 125}, {100, 275}, {350, 275}, {480, 200}, {350, 125}};
  static const PointType l4[] = {{330, 145}, {330, 255}, {430, 200}};
  SETBKCOLOR(0);
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 0, 640, 480);
  SETCOLOR(7);
  SETFILLSTYLE(SOLIDFILL, 7);
  FILLPOLY(5, l1);
  FILLPOLY(5, l2);
  SETFILLSTYLE(SOLIDFILL, 2);
  FILLPOLY(5, l3);
  SETFILLSTYLE(SOLIDFILL, 9);
  FILLPOLY(3, l4);
  SETFILLSTYLE(LINEFILL, 7);
  BAR(120, 150, 280, 180);
  BAR(120, 220, 280, 250);
  SETTEXTSTYLE(8, HORIZDIR, 7);
  SETCOLOR(14);
  OUTTEXTXY(100, 290, "    ZUVA ");
  LINE(220, 380, 440, 380);
  SETTEXTSTYLE(8, HORIZDIR, 4);
  SETFILLSTYLE(SOLIDFILL, 4);
  const auto& bars = game_tables::kMenuButtons;
  for (const auto& b : bars) BAR(b[0], b[1], b[2], b[3]);
  SETCOLOR(12);
  for (const auto& b : bars) {
    LINE(b[0], b[1], b[0], b[3]);
    LINE(b[0], b[1], b[2], b[1]);
  }
  SETCOLOR(8);
  for (const auto& b : bars) {
    LINE(b[2], b[3], b[0], b[3]);
    LINE(b[2], b[3], b[2], b[1]);
  }
  SETCOLOR(14);
  for (const char* t : {"      Play game", "+  -  Trat : very easy", "+  -  Kola : ",
                        "+  -  Hraci : ", "      Info ", "      Exit ", "3", "1"})
    OUTTEXTXY(100, 100, t);
}

TEST(Costs, AMenuLikeScreenTakesAFifthOfASecond) {
  const double ms = ms_for(menu_like_screen);
  EXPECT_GE(ms, 150);
  EXPECT_LE(ms, 250);
}

TEST(Costs, EachIntroScrollTakesOneAndAHalfToThreeSeconds) {
  for (const char* text : {"ZORVEK WORKS ", "   present", "    ZUVA"}) {
    const double ms = ms_for([&] {
      for (int j = 640; j >= 100; --j) {
        SETCOLOR(12);
        OUTTEXTXY(j, 90, text);
        SETCOLOR(0);
        OUTTEXTXY(j, 90, text);
      }
    });
    EXPECT_GE(ms, 1500) << text;
    EXPECT_LE(ms, 3000) << text;
  }
}

}  // namespace
