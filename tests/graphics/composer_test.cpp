// The kept frame: after any run of drawing, pointer moves, palette changes and
// mode switches, an update leaves it equal to a full compose, and it changes
// nothing outside the parts it reports.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/field.h"
#include "core/video/composer.h"
#include "platform/picture.h"
#include "platform/interrupt.h"
#include "screen_fixture.h"

namespace graphics_test {
namespace {

using namespace platform;

struct Spot {
  int x, y;
};

bool inside(const std::vector<FrameRect>& rects, int x, int y) {
  for (const FrameRect& r : rects)
    if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
  return false;
}

// Updates the kept frame and checks it against a full compose and against
// what it was before: every pixel that changed lies in a reported part.
void expect_update_is_compose(Machine& m, KeptFrame& kept, const std::string& after) {
  const Frame before = kept.frame();
  update(m, kept);
  const Frame full = picture::compose(m);
  ASSERT_EQ(kept.frame().width, full.width) << after;
  ASSERT_EQ(kept.frame().height, full.height) << after;
  for (const FrameRect& r : kept.changed()) {
    ASSERT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= full.width &&
                r.y + r.h <= full.height)
        << after << ": part " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  const bool same_size = before.width == full.width && before.height == full.height;
  if (kept.frame().rgb != full.rgb) {
    for (int y = 0; y < full.height; ++y)
      for (int x = 0; x < full.width; ++x)
        ASSERT_EQ(kept.frame().pixel(x, y), full.pixel(x, y))
            << after << ": pixel (" << x << ", " << y << ")";
  }
  if (!same_size) return;
  for (int y = 0; y < full.height; ++y) {
    for (int x = 0; x < full.width; ++x) {
      if (before.pixel(x, y) != full.pixel(x, y) && !inside(kept.changed(), x, y)) {
        FAIL() << after << ": pixel (" << x << ", " << y << ") changed outside the parts reported";
      }
    }
  }
}

void mouse(int function) {
  REGISTERS r;
  r.AX = static_cast<std::uint16_t>(function);
  INTR(0x33, r);
}

// One random operation on the graphics screen; its name.
std::string graphics_step(std::mt19937& rng, Machine& m) {
  const auto any = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
  switch (any(0, 9)) {
    case 0:
      SETFILLSTYLE(any(0, 2), any(0, 15));
      BAR(any(-20, 660), any(-20, 500), any(-20, 660), any(-20, 500));
      return "BAR";
    case 1:
      SETCOLOR(any(0, 15));
      LINE(any(-20, 660), any(-20, 500), any(-20, 660), any(-20, 500));
      return "LINE";
    case 2:
      PUTPIXEL(any(0, 639), any(0, 479), any(0, 15));
      return "PUTPIXEL";
    case 3:
      SETCOLOR(any(0, 15));
      SETTEXTSTYLE(any(0, 1) == 0 ? 0 : 8, 0, any(1, 7));
      OUTTEXTXY(any(-50, 600), any(-50, 470), "ZORVEK");
      return "OUTTEXTXY";
    case 4:
      SETBKCOLOR(any(0, 15));
      return "SETBKCOLOR";
    case 5:
    case 6:
      m.mouse.move_to(any(-5, 645), any(-5, 485));  // the host's side
      return "a pointer move";
    case 7:
      mouse(any(1, 2));
      return "SHOWPOINTER or HIDEPOINTER";
    case 8:
      if (any(0, 7) == 0) {
        CLEARDEVICE();
        return "CLEARDEVICE";
      }
      return "nothing";
    default:
      return "nothing";
  }
}

// One random operation on the turtle field; its name.
std::string field_step(std::mt19937& rng) {
  const auto any = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
  switch (any(0, 6)) {
    case 0:
      FORWD(any(-30, 60));
      return "FORWD";
    case 1:
      TURNRIGHT(any(-180, 180));
      return "TURNRIGHT";
    case 2:
      DRAW(any(-20, 340), any(-20, 220), any(-20, 340), any(-20, 220), any(0, 3));
      return "DRAW";
    case 3:
      HIRESCOLOR(any(0, 31));
      return "HIRESCOLOR";
    case 4:
      SETPENCOLOR(any(0, 3));
      return "SETPENCOLOR";
    case 5:
      SETPOSITION(any(-170, 170), any(-110, 110));
      return "SETPOSITION";
    default:
      SHOWTURTLE();
      return "SHOWTURTLE";
  }
}

using KeptFrameTest = ScreenTest;

TEST_F(KeptFrameTest, UpdatesEqualFullComposesThroughRandomDrawing) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int code = run([&] {
      Machine& m = machine();
      KeptFrame kept;
      open();
      mouse(0);
      mouse(1);
      expect_update_is_compose(m, kept, "INITGRAPH");
      for (int round = 0; round < 6; ++round) {
        const bool on_field = round % 2 == 1;
        if (on_field) {
          GRAPHCOLORMODE();
          WRAP();
          SHOWTURTLE();
        } else if (round > 0) {
          open();
          if (round % 4 == 2) mouse(1);  // the pointer shown after the switch
        }
        expect_update_is_compose(m, kept, "a mode switch");
        for (int i = 0; i < 120; ++i) {
          // A few operations between frames, as a program draws between two
          // presented frames, sometimes none.
          std::string ops;
          const int n = std::uniform_int_distribution(0, 4)(rng);
          for (int k = 0; k < n; ++k)
            ops += (on_field ? field_step(rng) : graphics_step(rng, m)) + " ";
          expect_update_is_compose(m, kept, "round " + std::to_string(round) + ": " + ops);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    });
    ASSERT_EQ(code, 0);
  }
}

TEST_F(KeptFrameTest, ChangesOnlyWhatWasDrawnAndWhereThePointerWas) {
  const int code = run([&] {
    Machine& m = machine();
    KeptFrame kept;
    open();
    mouse(0);
    mouse(1);
    update(m, kept);
    ASSERT_EQ(kept.changed(), (std::vector<FrameRect>{{0, 0, 640, 480}})) << "the first frame";
    update(m, kept);
    EXPECT_TRUE(kept.changed().empty()) << "nothing drawn, nothing changed";
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(10, 20, 30, 40);
    PUTPIXEL(600, 400, WHITE);
    update(m, kept);
    EXPECT_EQ(kept.changed(), (std::vector<FrameRect>{{10, 20, 21, 21}, {600, 400, 1, 1}}));
    m.mouse.move_to(100, 200);
    update(m, kept);
    EXPECT_EQ(kept.changed(), (std::vector<FrameRect>{{320, 240, 10, 17}, {100, 200, 10, 17}}));
    mouse(2);
    update(m, kept);
    EXPECT_EQ(kept.changed(), (std::vector<FrameRect>{{100, 200, 10, 17}})) << "the pointer hidden";
    SETBKCOLOR(BLUE);
    update(m, kept);
    EXPECT_EQ(kept.changed(), (std::vector<FrameRect>{{0, 0, 640, 480}})) << "a palette change";
    GRAPHCOLORMODE();
    update(m, kept);
    EXPECT_EQ(kept.changed(), (std::vector<FrameRect>{{0, 0, 320, 200}})) << "a mode switch";
    SHOWTURTLE();
    update(m, kept);
    FORWD(1);
    update(m, kept);
    ASSERT_EQ(kept.changed().size(), 1u) << "one step of the turtle";
    EXPECT_LE(kept.changed()[0].w * kept.changed()[0].h, 18 * 18);
  });
  ASSERT_EQ(code, 0);
}

TEST_F(KeptFrameTest, OnePartTooManyJoinsThePairThatWastesLeast) {
  // Nine dots, each a part of its own, one more than are kept: two of them a
  // row apart, their join wasting one pixel; every other pair lies far apart.
  struct Case {
    const char* what;
    std::vector<Spot> dots;  // top to bottom, as the parts are listed
    std::size_t near;        // the first of the two near dots
  };
  const Case cases[] = {
      {"the near pair in the middle of the list",
       {{0, 0}, {600, 60}, {0, 120}, {300, 200}, {300, 202}, {600, 260}, {0, 320}, {600, 400},
        {0, 470}},
       3},
      {"the near pair first",
       {{300, 0}, {300, 2}, {0, 60}, {600, 120}, {0, 200}, {600, 260}, {0, 320}, {600, 400},
        {0, 470}},
       0},
      {"the near pair last",
       {{0, 0}, {600, 60}, {0, 120}, {600, 200}, {0, 260}, {600, 320}, {0, 400}, {300, 477},
        {300, 479}},
       7},
  };
  const auto sorted = [](std::vector<FrameRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const FrameRect& a, const FrameRect& b) {
      return std::tie(a.y, a.x, a.w, a.h) < std::tie(b.y, b.x, b.w, b.h);
    });
    return rects;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FrameRect> expected;
    for (std::size_t i = 0; i < c.dots.size(); ++i) {
      if (i == c.near + 1) continue;
      expected.push_back({c.dots[i].x, c.dots[i].y, 1, i == c.near ? 3 : 1});
    }
    const int code = run([&] {
      Machine& m = machine();
      KeptFrame kept;
      open();
      update(m, kept);
      for (const Spot& d : c.dots) PUTPIXEL(d.x, d.y, WHITE);
      expect_update_is_compose(m, kept, "the dots");
      EXPECT_EQ(sorted(kept.changed()), sorted(expected));
    });
    ASSERT_EQ(code, 0);
  }
}

TEST_F(KeptFrameTest, ManyScatteredWritesComeToFewParts) {
  // Rows written with a row left alone between them, each in a column of its
  // own: as many parts at first, an odd count of them among the cases.
  for (const int parts : {33, 65, 239, 240}) {
    SCOPED_TRACE(std::to_string(parts) + " parts");
    const int code = run([&] {
      Machine& m = machine();
      KeptFrame kept;
      open();
      update(m, kept);
      for (int i = 0; i < parts; ++i) PUTPIXEL((i * 37) % 640, i * 2, WHITE);
      expect_update_is_compose(m, kept, "dots on every other row");
      EXPECT_LE(kept.changed().size(), 8u);
    });
    ASSERT_EQ(code, 0);
  }
}

}  // namespace
}  // namespace graphics_test
