// The display's rules every host shares: where the picture lies in a window or
// canvas, its sharp scaling, which picture pixel a point of the window or
// canvas falls on, and which keys are the display's own.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_keyboard.h"

namespace {

using namespace platform::display;

TEST(Display, ThePictureIsTheLargestFourByThreeBoxCentred) {
  struct Case {
    int w, h;
    double x, y, bw, bh;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},       {1280, 960, 0, 0, 1280, 960},
      {1280, 1024, 0, 32, 1280, 960},  // fullscreen on a 5:4 screen: bars above and below
      {1920, 1080, 240, 0, 1440, 1080}, {1000, 700, 33, 0, 933, 700},
      {800, 900, 0, 150, 800, 600},     {1, 1, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    const Box b = picture_box(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.w, c.bw);
    EXPECT_EQ(b.h, c.bh);
  }
}

TEST(Display, TheFirstWindowIsAWholeMultipleWhere2xFitsElseTheLargestBox) {
  struct Case {
    int w, h, ww, wh;
  };
  const Case cases[] = {
      {1280, 1024, 1280, 960},  {1920, 1080, 1280, 960},
      {2560, 1440, 1280, 960},  // 3x leaves no room for the title bar
      {3840, 2160, 2560, 1920}, {1366, 768, 960, 720},
      {1024, 768, 960, 720},    {800, 600, 736, 552},
      {1280, 1000, 1268, 951},  // 2x misses by its frame: the box, not 1x
      {1280, 741, 924, 693},    // a 1280x768 screen under a panel
      {200, 100, 320, 240},     // never below the least window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Size s = first_window_size(c.w, c.h);
    EXPECT_EQ(s.w, c.ww);
    EXPECT_EQ(s.h, c.wh);
  }
}

TEST(Display, SharpScalingBlowsUpToTheNextWholeMultiple) {
  EXPECT_EQ(sharp_multiple(640, 640), 1);
  EXPECT_EQ(sharp_multiple(640, 1280), 2);
  EXPECT_EQ(sharp_multiple(640, 1280.0000001), 2) << "a rounding error above a multiple";
  EXPECT_EQ(sharp_multiple(640, 1281), 3);
  EXPECT_EQ(sharp_multiple(320, 933), 3);
  EXPECT_EQ(sharp_multiple(640, 300), 1) << "smaller than the frame: smoothly down from it";
  EXPECT_EQ(sharp_multiple(0, 300), 1);
}

TEST(Display, EachPicturePixelBlendsAtMostTwoNeighboursAndCoversTheFrame) {
  struct Sample {
    int a, b, w;
  };
  struct Case {
    int from, to;
    std::vector<Sample> first;  // of picture pixels 0, 1, ...
  };
  const Case cases[] = {
      {640, 640, {}},
      {640, 1280, {}},
      {320, 933, {}},
      {400, 1080, {}},
      {200, 960, {}},
      {640, 300, {}},
      // 1.5x: blown up to 2x, then sampled at each picture pixel's centre. The
      // centre of picture pixel 1 lies half way between the centres of 2x
      // pixels 1 and 2, which are frame pixels 0 and 1: an even blend.
      {640, 960, {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}, {2, 2, 0}, {2, 3, 128}}},
  };
  for (const auto& [from, to, first] : cases) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    ScaleAxis axis;
    axis.build(from, to);
    for (std::size_t j = 0; j < first.size(); ++j) {
      EXPECT_EQ(axis.a[j], first[j].a) << j;
      EXPECT_EQ(axis.b[j], first[j].b) << j;
      EXPECT_EQ(axis.w[j], first[j].w) << j;
    }
    for (int j = 0; j < to; ++j) {
      const auto k = static_cast<std::size_t>(j);
      EXPECT_TRUE(axis.b[k] == axis.a[k] || axis.b[k] == axis.a[k] + 1) << j;
      EXPECT_TRUE(axis.w[k] >= 0 && axis.w[k] < 256) << j;
      if (j > 0) {
        EXPECT_GE(axis.a[k], axis.a[k - 1]) << j;
      }
    }
    // Every frame pixel reaches the picture where it is larger, and what a
    // pixel reaches is where it is used.
    for (int p = 0; p < from && to >= from; ++p) {
      const auto k = static_cast<std::size_t>(p);
      ASSERT_LE(axis.first[k], axis.last[k]) << p;
      for (int j = axis.first[k]; j <= axis.last[k]; ++j) {
        const auto q = static_cast<std::size_t>(j);
        EXPECT_TRUE(axis.a[q] == p || axis.b[q] == p) << p << " at " << j;
      }
    }
    // A whole multiple scales by copies alone.
    if (to % from == 0) {
      for (int j = 0; j < to; ++j) EXPECT_EQ(axis.w[static_cast<std::size_t>(j)], 0);
    }
  }
}

TEST(Display, APointFallsOnThePicturePixelUnderTheCentreOfItsUnit) {
  struct Case {
    const char* what;
    double ux, uy, scale;
    Box box;
    int x, y;
  };
  const Case cases[] = {
      {"the top left pixel at 1x", 0, 0, 1, {0, 0, 640, 480}, 0, 0},
      {"the bottom right pixel at 1x", 639, 479, 1, {0, 0, 640, 480}, 639, 479},
      {"either window pixel of a 2x picture pixel", 221, 3, 1, {0, 0, 1280, 960}, 110, 1},
      {"a HiDPI window: units of two drawable pixels", 110, 1, 2, {0, 0, 1280, 960}, 110, 1},
      {"left of a letterboxed picture", 239, 10, 1, {240, 0, 1440, 1080}, -1, 4},
      {"the first column of a letterboxed picture", 240, 10, 1, {240, 0, 1440, 1080}, 0, 4},
      {"above the picture in a 5:4 fullscreen", 100, 31, 1, {0, 32, 1280, 960}, 50, -1},
      {"a canvas at a fractional place: the unit's centre decides",
       10,
       0,
       1,
       {10.4, 0, 640, 480},
       0,
       0},
      {"a unit whose left part lies outside the canvas", 10, 0, 1, {10.6, 0, 640, 480}, -1, 0},
      {"the edge of a button at 1.5x", 134, 156, 1, {0, 0, 960, 720}, 89, 104},
      {"just inside it", 135, 158, 1, {0, 0, 960, 720}, 90, 105},
  };
  for (const Case& c : cases) {
    const Point p = to_picture(c.ux, c.uy, c.scale, c.scale, c.box);
    EXPECT_EQ(p.x, c.x) << c.what;
    EXPECT_EQ(p.y, c.y) << c.what;
  }
}

TEST(Display, AltEnterAndF11AreTheDisplaysKeys) {
  using platform::kAltKey, platform::kCtrlKey, platform::kNumLock;
  struct Case {
    const char* what;
    int usage;
    unsigned modifiers;
    bool fullscreen;
  };
  const Case cases[] = {
      {"F11", 0x44, 0, true},
      {"F11 with Ctrl", 0x44, kCtrlKey, true},
      {"Alt+Enter", 0x28, kAltKey, true},
      {"Alt+keypad Enter", 0x58, kAltKey | kNumLock, true},
      {"Enter", 0x28, 0, false},
      {"Ctrl+Enter", 0x28, kCtrlKey, false},
      {"F10", 0x43, 0, false},
      {"Alt+Space", 0x2c, kAltKey, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::display::is_fullscreen_key(c.usage, c.modifiers), c.fullscreen) << c.what;
}

}  // namespace
