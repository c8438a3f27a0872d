// The turtle field: moves and headings, wrapping, the pen, the shown turtle
// (which never changes the field and is never read back), DRAW, the palettes
// and the turtle's pause in emulated time.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/picture.h"
#include "headless/headless_host.h"
#include "platform/field.h"

namespace {

using namespace platform;

// Runs body on a fresh machine with the field just opened.
void on_field(const std::function<void(Machine&)>& body) {
  // A new host for each call gives the body its own machine, so no pen, heading or drawing carries
  // over from one table row to the next.
  HeadlessHost host;
  const int code = run(host, [&] {
    GRAPHCOLORMODE();
    body(machine());
  });
  // A fatal check that fails inside a body leaves only that lambda, and one that fails here leaves
  // only on_field, so a calling test still goes on to its next row.
  ASSERT_EQ(code, 0);
}

// The pixels where the picture shows something else than the field: the
// turtle's image.
std::vector<std::pair<int, int>> image_pixels(const Machine& m) {
  // Where the turtle covers a pixel that already has its colour, picture and field compare equal
  // and the pixel is left out. The list is the full arrowhead only over a field that has nothing
  // in the turtle's colour beneath it.
  std::vector<std::pair<int, int>> image;
  const Bitmap& shown = m.field.pixels();
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.at(x, y) != m.field.field().at(x, y)) image.emplace_back(x, y);
  return image;
}

// All four sides are inclusive, so a width is right - left + 1. The start values are inside out:
// the first point replaces every one of them, and an empty list leaves them, describing no area.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};
Box bounds(const std::vector<std::pair<int, int>>& points) {
  Box b;
  for (auto [x, y] : points) {
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

// Where FORWD(10) from home takes the turtle for each multiple of 30 degrees:
// the exact sines of 30 (a half) land on whole numbers, the others round down.
constexpr std::pair<int, int> kTenFromHome[12] = {{0, 10},  {5, 8},   {8, 5},   {10, 0},
                                                  {8, -5},  {5, -9},  {0, -10}, {-5, -9},
                                                  {-9, -5}, {-10, 0}, {-9, 5},  {-5, 8}};

// A fresh field per heading makes each move start exactly at home, so the rounding of one move
// cannot carry into the next.
TEST(TurtleMoves, TenForwardFromHomeAtEachMultipleOfThirty) {
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE("heading " + std::to_string(30 * i));
    on_field([&](Machine&) {
      PENUP();
      SETHEADING(30 * i);
      FORWD(10);
      EXPECT_EQ(XCOR(), kTenFromHome[i].first);
      EXPECT_EQ(YCOR(), kTenFromHome[i].second);
    });
  }
}

// An empty start is not the same as {0, 0}: home lies on the corner of its pixel, while
// SETPOSITION goes to the pixel's centre. One step at heading 30 adds 0.5 and 0.87: from home this
// rounds down to (0, 0), from the centre it reaches (1.0, 1.37) and gives (1, 1).
struct Move {
  const char* what;
  bool wrap;
  std::optional<std::pair<int, int>> start;  // SETPOSITION, else from home
  int heading;
  int forward;  // FORWD(forward) when positive, BACK(-forward) when negative
  int x, y;     // XCOR, YCOR after it
};

// The field holds x from -159 to 160 and y from -100 to 99, so a wrap shifts x by 320 or y by 200.
// Ten back from x = 159 at heading 270 reaches 169, and 169 - 320 = -151. The last two rows show
// that SETPOSITION wraps even when WRAP was not called, while FORWD without it runs on to 161.
const Move kMoves[] = {
    {"back along 30", false, {}, 30, -10, -5, -9},
    {"back along 90", false, {}, 90, -3, -3, 0},
    {"one step from home stays in the pixel", false, {}, 30, 1, 0, 0},
    {"one step from a pixel centre leaves it", false, {{0, 0}}, 30, 1, 1, 1},
    {"a negative pixel is its own centre", false, {{-3, -4}}, 0, 0, -3, -4},
    {"wrap at the right edge", true, {{160, 0}}, 90, 1, -159, 0},
    {"wrap at the left edge", true, {{-159, 0}}, 270, 1, 160, 0},
    {"wrap at the top edge", true, {{0, 99}}, 0, 1, 0, -100},
    {"wrap at the bottom edge", true, {{0, -100}}, 180, 1, 0, 99},
    {"back through the right edge", true, {{159, 0}}, 270, -10, -151, 0},
    {"back through the top edge", true, {{0, -99}}, 0, -10, 0, 91},
    {"several times around", true, {}, 90, 3 * 320 + 5, 5, 0},
    {"without wrap the turtle leaves the field", false, {{160, 0}}, 90, 1, 161, 0},
    {"without wrap far below", false, {{0, -100}}, 180, 50, 0, -150},
    {"a position right of the field wraps", false, {{161, 0}}, 0, 0, -159, 0},
    {"a position left of and above the field wraps", false, {{-160, 100}}, 0, 0, 160, -100},
};

TEST(TurtleMoves, TableOfMoves) {
  for (const Move& c : kMoves) {
    SCOPED_TRACE(c.what);
    on_field([&](Machine& m) {
      PENUP();
      if (c.wrap) WRAP();
      if (c.start) SETPOSITION(c.start->first, c.start->second);
      SETHEADING(c.heading);
      // A forward of 0 ends up in FORWD(0), so those rows check the position alone.
      if (c.forward >= 0)
        FORWD(c.forward);
      else
        BACK(-c.forward);
      EXPECT_EQ(XCOR(), c.x);
      EXPECT_EQ(YCOR(), c.y);
      // The turtle's own pixel is column 159 + x, row 99 - y.
      SHOWTURTLE();
      const int col = 159 + c.x, row = 99 - c.y;
      // Rows without wrap may end off the field, as x = 161 does in column 320, where there is no
      // pixel to compare.
      if (m.field.pixels().contains(col, row)) {
        EXPECT_EQ(m.field.pixels().at(col, row), 3);
      }
    });
  }
}

// The heading is not read back but inferred from where FORWD(10) ends. Ten steps are enough for
// that: the twelve entries of kTenFromHome are all different.
TEST(TurtleMoves, TurnsAreWholeDegreesModulo360) {
  struct Turn {
    const char* what;
    std::function<void()> turn;
    int heading;
  };
  const Turn turns[] = {
      {"set a negative heading", [] { SETHEADING(-30); }, 330},
      {"set beyond a full turn", [] { SETHEADING(720 + 90); }, 90},
      {"left from 0", [] { TURNLEFT(30); }, 330},
      {"left by a negative angle", [] { TURNLEFT(-60); }, 60},
      {"right beyond a full turn", [] { TURNRIGHT(390); }, 30},
      // INT_MIN is 128 short of a multiple of 360: left by it is right by 128.
      {"left by the smallest int", [] { TURNLEFT(INT_MIN); }, 128},
      {"twelve turns of 30",
       [] {
         for (int i = 0; i < 12; ++i) TURNRIGHT(30);
       },
       0},
      {"left then right",
       [] {
         // The heading passes both ends of the range: 90 - 120 is taken as 330, and 330 + 60 = 390
         // as 30.
         SETHEADING(90);
         TURNLEFT(120);
         TURNRIGHT(60);
       },
       30},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    on_field([&](Machine&) {
      PENUP();
      t.turn();
      FORWD(10);
      // 10 sin 128 = 7.88, 10 cos 128 = -6.16
      const auto expected = t.heading % 30 == 0 ? kTenFromHome[t.heading / 30] : std::pair{7, -7};
      // Heading 128 is the one row that the table does not cover. Both of its coordinates round
      // down, not towards zero: 7.88 gives 7 and -6.16 gives -7.
      EXPECT_EQ(XCOR(), expected.first);
      EXPECT_EQ(YCOR(), expected.second);
    });
  }
}

TEST(TurtlePen, MovesDrawALineInThePenColourBothEndsIncluded) {
  on_field([](Machine& m) {
    SETPENCOLOR(2);
    SETHEADING(90);
    FORWD(10);  // from (159, 99) to (169, 99)
    for (int x = 159; x <= 169; ++x) EXPECT_EQ(GETDOTCOLOR(x, 99), 2) << x;
    EXPECT_EQ(GETDOTCOLOR(158, 99), 0);
    EXPECT_EQ(GETDOTCOLOR(170, 99), 0);
    EXPECT_EQ(GETDOTCOLOR(164, 98), 0);
    // HOME and SETPOSITION draw nothing, a move with the pen up neither.
    HOME();
    SETPOSITION(-50, 50);
    PENUP();
    FORWD(20);
    // Counting the whole field finds a stray pixel wherever it fell. The 11 are columns 159 to 169
    // of the first move, so the calls after it added none.
    long coloured = 0;
    for (std::uint8_t v : m.field.field().data()) coloured += v != 0;
    EXPECT_EQ(coloured, 11);
  });
}

TEST(TurtlePen, AWrappedLineGoesOnAtTheOppositeEdge) {
  on_field([](Machine&) {
    WRAP();
    SETPOSITION(158, 0);  // column 317
    SETHEADING(90);
    FORWD(5);  // to column 322, that is 2
    for (int x : {317, 318, 319, 0, 1, 2}) EXPECT_EQ(GETDOTCOLOR(x, 99), 3) << x;
    // Clear pixels just outside both pieces show that the line went over the edge and not back
    // across the field.
    EXPECT_EQ(GETDOTCOLOR(316, 99), 0);
    EXPECT_EQ(GETDOTCOLOR(3, 99), 0);
    // 158 + 5 = 163 is past 160, so x becomes 163 - 320 = -157, which is column 2, where the line
    // ends.
    EXPECT_EQ(XCOR(), -157);
  });
}

TEST(TurtlePen, WithoutWrapALineIsClippedAndTheTurtleGoesOnOutside) {
  on_field([](Machine& m) {
    SHOWTURTLE();
    SETHEADING(90);
    FORWD(170);  // to column 329
    // Only the drawing is clipped. The coordinate keeps the true place, which BACK needs to return
    // to the right column.
    EXPECT_EQ(XCOR(), 170);
    for (int x = 159; x <= 319; ++x) EXPECT_EQ(GETDOTCOLOR(x, 99), 3) << x;
    // Outside the field the turtle is not drawn.
    EXPECT_TRUE(image_pixels(m).empty());
    BACK(20);  // back in column 309
    // The line under the turtle has the same colour as the turtle, so what shows here are the
    // parts of the arrowhead above and below row 99.
    EXPECT_FALSE(image_pixels(m).empty());
  });
}

// Sizes are checked as ranges, which leaves the exact outline free. A quarter turn swaps width and
// height, so upright selects which side is held to 7..9 and which to 10..12.
TEST(ShownTurtle, IsAnArrowheadOfAbout8By11PointingAlongTheHeading) {
  struct Way {
    int heading;
    bool upright;  // taller than wide
  };
  for (Way w : {Way{0, true}, Way{90, false}, Way{180, true}, Way{270, false}}) {
    SCOPED_TRACE("heading " + std::to_string(w.heading));
    on_field([&](Machine& m) {
      SETPENCOLOR(1);
      SETHEADING(w.heading);
      SHOWTURTLE();
      const auto image = image_pixels(m);
      for (auto [x, y] : image) EXPECT_EQ(m.field.pixels().at(x, y), 1);
      const Box b = bounds(image);
      const int wide = b.right - b.left + 1, tall = b.bottom - b.top + 1;
      EXPECT_GE(w.upright ? wide : tall, 7);
      EXPECT_LE(w.upright ? wide : tall, 9);
      EXPECT_GE(w.upright ? tall : wide, 10);
      EXPECT_LE(w.upright ? tall : wide, 12);
      // The tip, the image's farthest pixel along the heading, is alone on its
      // line and lies on the turtle's own row or column.
      const int tip_x = w.heading == 90 ? b.right : (w.heading == 270 ? b.left : 159);
      const int tip_y = w.heading == 0 ? b.top : (w.heading == 180 ? b.bottom : 99);
      int on_tip_line = 0;
      for (auto [x, y] : image) on_tip_line += w.upright ? y == tip_y : x == tip_x;
      EXPECT_EQ(on_tip_line, 1);
      EXPECT_EQ(m.field.pixels().at(tip_x, tip_y), 1);
      // One of the two terms is 0, so the sum is the distance from the turtle's own pixel to the
      // tip. It proves that the arrowhead reaches ahead of the turtle.
      EXPECT_GE(std::abs(tip_x - 159) + std::abs(tip_y - 99), 4);
    });
  }
}

TEST(ShownTurtle, TakesThePenColourAtOnce) {
  on_field([](Machine& m) {
    // The colour changes after the turtle is shown and nothing moves, so only SETPENCOLOR itself
    // can have redrawn the image.
    SHOWTURTLE();
    SETPENCOLOR(2);
    const auto image = image_pixels(m);
    ASSERT_FALSE(image.empty());
    for (auto [x, y] : image) EXPECT_EQ(m.field.pixels().at(x, y), 2);
  });
}

TEST(ShownTurtle, GetDotColorNeverSeesIt) {
  on_field([](Machine& m) {
    // The line has colour 2 and the turtle 3, so one pixel can tell picture and field apart.
    DRAW(0, 99, 319, 99, 2);
    SHOWTURTLE();  // at home, pixel (159, 99), colour 3
    EXPECT_EQ(m.field.pixels().at(159, 99), 3);
    EXPECT_EQ(GETDOTCOLOR(159, 99), 2);
    EXPECT_EQ(m.field.pixels().at(159, 97), 3);
    // Two rows above the line the field is empty, so the turtle's pixel there must read as 0.
    EXPECT_EQ(GETDOTCOLOR(159, 97), 0);
  });
}

TEST(ShownTurtle, StaysOnTopOfADrawAndLeavesItWhole) {
  on_field([](Machine& m) {
    SHOWTURTLE();
    DRAW(159, 0, 159, 199, 1);  // straight through the turtle
    EXPECT_EQ(m.field.pixels().at(159, 99), 3);
    EXPECT_EQ(GETDOTCOLOR(159, 99), 1);
    PENUP();
    // This moves the turtle to column 259, row 49, well clear of column 159. The line must then
    // show unbroken, including the part drawn while the turtle covered it.
    SETPOSITION(100, 50);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(m.field.pixels().at(159, y), 1) << y;
  });
}

TEST(ShownTurtle, CrossingDrawnLinesLeavesTheFieldAsItWas) {
  on_field([](Machine& m) {
    for (int x = 20; x < 320; x += 37) DRAW(x, 0, x, 199, 3);
    for (int y = 10; y < 200; y += 23) DRAW(0, y, 319, y, 2);
    DRAW(0, 0, 319, 199, 1);
    // Copied while the turtle is still hidden, when the picture equals the field. Taken after
    // SHOWTURTLE it would contain the arrowhead.
    const std::vector<std::uint8_t> before = m.field.pixels().data();
    SETPENCOLOR(1);
    PENUP();
    WRAP();
    SHOWTURTLE();
    // Step 0 already turns and backs up. In all there are 24 turns of 30 degrees, two full
    // circles, and 7 moves back, so the turtle crosses the grid at all twelve headings.
    for (int step = 0; step < 600; ++step) {
      FORWD(1);
      if (step % 25 == 0) TURNRIGHT(30);
      if (step % 97 == 0) BACK(10);
    }
    const std::pair<int, int> turtle{159 + XCOR(), 99 - YCOR()};
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(GETDOTCOLOR(x, y), before[static_cast<std::size_t>(y * 320 + x)])
            << x << "," << y;
    // The picture differs from the field only under the turtle where it is now.
    for (auto [x, y] : image_pixels(m)) {
      // An image left behind at a distant earlier place would appear here as pixels too far from
      // the turtle.
      EXPECT_LE(std::abs(x - turtle.first), 8);
      EXPECT_LE(std::abs(y - turtle.second), 8);
      EXPECT_EQ(m.field.pixels().at(x, y), 1);
    }
  });
}

TEST(Draw, LinesBothEndsIncludedPixelsOutsideSkipped) {
  // The on and off points pin down the ends of a line; count catches anything drawn elsewhere.
  struct Line {
    const char* what;
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> on, off;
    long count;  // coloured pixels in all
  };
  // A line has one pixel for each step along its longer side: the slanted one spans columns 10 to
  // 20, so 11. Of -10..10 only columns 0..10 remain, again 11. The far ends, -1073741824 and
  // 1073741823, lie 2147483647 apart, the largest difference that a 32-bit int holds.
  const Line lines[] = {
      {"the top frame, its end outside", 0, 0, 320, 0, {{0, 0}, {319, 0}}, {{0, 1}}, 320},
      {"a single point", 5, 5, 5, 5, {{5, 5}}, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}, 1},
      {"from outside on the left", -10, 50, 10, 50, {{0, 50}, {10, 50}}, {{11, 50}}, 11},
      {"entirely outside", 330, 10, 400, 10, {}, {}, 0},
      {"slanted, both ends", 10, 10, 20, 15, {{10, 10}, {20, 15}}, {{21, 15}, {9, 10}}, 11},
      {"reversed", 20, 15, 10, 10, {{10, 10}, {20, 15}}, {}, 11},
      {"far outside at both ends",
       INT_MIN / 2,
       100,
       INT_MAX / 2,
       100,
       {{0, 100}, {319, 100}},
       {{0, 99}},
       320},
      {"the corner below the field", 319, 199, 319, 200, {{319, 199}}, {}, 1},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.what);
    on_field([&](Machine& m) {
      PENUP();  // drawn whatever the pen
      DRAW(l.x1, l.y1, l.x2, l.y2, 2);
      for (auto [x, y] : l.on) EXPECT_EQ(GETDOTCOLOR(x, y), 2) << x << "," << y;
      for (auto [x, y] : l.off) EXPECT_EQ(GETDOTCOLOR(x, y), 0) << x << "," << y;
      long count = 0;
      for (std::uint8_t v : m.field.field().data()) count += v != 0;
      EXPECT_EQ(count, l.count);
    });
  }
}

TEST(GetDotColor, OutsideTheFieldIsMinusOne) {
  on_field([](Machine&) {
    DRAW(0, 0, 319, 199, 3);
    // The first pair is written out because the element type of the list is deduced from it; the
    // bare braces after it then convert.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {320, 0}, {0, 200}, {320, 200}, {INT_MIN, 5}})
      EXPECT_EQ(GETDOTCOLOR(x, y), -1) << x << "," << y;
    EXPECT_EQ(GETDOTCOLOR(0, 0), 3);
    EXPECT_EQ(GETDOTCOLOR(319, 199), 3);
    EXPECT_EQ(GETDOTCOLOR(319, 0), 0);
  });
}

TEST(FieldMode, OpensClearedWithItsDefaultsEveryTime) {
  // This test keeps its own host instead of using on_field, since it opens the field twice and
  // reads the host's monitors after the run.
  HeadlessHost host;
  const int code = run(host, [&] {
    Machine& m = machine();
    GRAPHCOLORMODE();
    // Each setting is moved off its default first, so that the second GRAPHCOLORMODE has something
    // to undo.
    HIRESCOLOR(17);
    WRAP();
    SETPENCOLOR(1);
    SHOWTURTLE();
    TURTLEDELAY(30);
    SETHEADING(90);
    FORWD(20);
    DRAW(0, 0, 319, 199, 2);
    GRAPHCOLORMODE();
    for (std::uint8_t v : m.field.pixels().data()) ASSERT_EQ(v, 0);  // cleared, turtle hidden
    // Select 17 had made the background 0x0000AA, so black here shows that the palette was reset
    // too.
    EXPECT_EQ(picture::compose(m).pixel(10, 10), 0x000000u);
    EXPECT_EQ(XCOR(), 0);
    EXPECT_EQ(YCOR(), 0);
    EXPECT_EQ(m.field.delay_ms(), 0);
    FORWD(5);  // heading 0, pen down in colour 3
    for (int y = 94; y <= 99; ++y) EXPECT_EQ(GETDOTCOLOR(159, y), 3) << y;
    EXPECT_TRUE(image_pixels(m).empty());
    // Had WRAP survived the reopening, the step from 160 would end at -159 instead of 161.
    SETPOSITION(160, 0);  // no wrap
    SETHEADING(90);
    FORWD(1);
    EXPECT_EQ(XCOR(), 161);
  });
  ASSERT_EQ(code, 0);
  ASSERT_EQ(host.monitors.size(), 2u);
  EXPECT_EQ(host.monitors[0], Monitor::field);
  EXPECT_EQ(host.monitors[1], Monitor::field);
}

TEST(FieldMode, PalettesAsShown) {
  struct Palette {
    int select;  // -1: as GRAPHCOLORMODE leaves it
    std::uint32_t colours[4];
  };
  // The low four bits of the select choose colour 0, and adding 16 turns the other three to their
  // bright forms: 17 is 16 + 1, background 1 with bright colours.
  const Palette palettes[] = {
      {-1, {0x000000, 0x00AA00, 0xAA0000, 0xAA5500}},
      {17, {0x0000AA, 0x55FF55, 0xFF5555, 0xFFFF55}},
      {4, {0xAA0000, 0x00AA00, 0xAA0000, 0xAA5500}},
      {16 + 15, {0xFFFFFF, 0x55FF55, 0xFF5555, 0xFFFF55}},
  };
  for (const Palette& p : palettes) {
    SCOPED_TRACE("colour select " + std::to_string(p.select));
    on_field([&](Machine& m) {
      if (p.select >= 0) HIRESCOLOR(p.select);
      // Colour c goes to column c of the top row. Column 0 is left undrawn and so shows the
      // background.
      for (int c = 1; c <= 3; ++c) DRAW(c, 0, c, 0, c);
      const Frame f = picture::compose(m);
      ASSERT_EQ(f.width, 320);
      ASSERT_EQ(f.height, 200);
      for (int c = 0; c <= 3; ++c) EXPECT_EQ(f.pixel(c, 0), p.colours[c]) << c;
    });
  }
}

// The emulated time an operation takes on a fresh field, turtle shown or not.
std::int64_t time_of(const std::function<void()>& op, int delay, bool shown) {
  // Stays -1 if the body never reaches its end, a value that no real duration can have.
  std::int64_t took = -1;
  HeadlessHost host;
  run(host, [&] {
    GRAPHCOLORMODE();
    // Showing the turtle and setting the delay come before the clock is read, so their own cost is
    // not part of the result.
    if (shown) SHOWTURTLE();
    TURTLEDELAY(delay);
    const std::int64_t start = machine().now();
    op();
    took = machine().now() - start;
  });
  return took;
}

// Each operation is timed with and without a delay, and the difference must be exactly one pause
// or nothing. Exact equality is possible because the time is emulated and does not depend on the
// speed of the machine running the test.
TEST(TurtleDelay, PausesAfterEachRedrawOfTheShownTurtle) {
  struct Op {
    const char* what;
    std::function<void()> op;
    bool pauses;
  };
  const Op ops[] = {
      {"SHOWTURTLE", [] { SHOWTURTLE(); }, true},
      {"HOME", [] { HOME(); }, true},
      {"SETPOSITION", [] { SETPOSITION(10, 10); }, true},
      {"FORWD", [] { FORWD(1); }, true},
      {"BACK", [] { BACK(10); }, true},
      {"TURNLEFT", [] { TURNLEFT(30); }, true},
      {"TURNRIGHT", [] { TURNRIGHT(30); }, true},
      {"SETHEADING", [] { SETHEADING(270); }, true},
      {"PENUP", [] { PENUP(); }, false},
      {"WRAP", [] { WRAP(); }, false},
      {"SETPENCOLOR", [] { SETPENCOLOR(1); }, false},
      {"DRAW", [] { DRAW(0, 0, 319, 0, 3); }, false},
      {"GETDOTCOLOR", [] { (void)GETDOTCOLOR(159, 99); }, false},
      {"XCOR", [] { (void)XCOR(); }, false},
  };
  constexpr int kDelay = 37;
  for (const Op& o : ops) {
    SCOPED_TRACE(o.what);
    const std::int64_t plain = time_of(o.op, 0, true);
    // Even operations that only read, such as XCOR, must cost some time.
    EXPECT_GT(plain, 0);
    EXPECT_EQ(time_of(o.op, kDelay, true) - plain, o.pauses ? kDelay * cost::kMilli : 0);
    // A hidden turtle makes no pause (SHOWTURTLE shows it first).
    if (std::string(o.what) != "SHOWTURTLE") {
      EXPECT_EQ(time_of(o.op, kDelay, false), time_of(o.op, 0, false));
    }
  }
}

TEST(TurtleDelay, ARaceOfStepsTakesTheSumOfItsPauses) {
  const auto steps = [] {
    PENUP();
    WRAP();
    // WRAP keeps the turtle on the field throughout: 200 steps straight up go exactly once around
    // its 200 rows.
    for (int i = 0; i < 200; ++i) FORWD(1);
  };
  const std::int64_t plain = time_of(steps, 0, true);
  // 200 pauses of 50 ms make 10 seconds, with nothing lost or added between the steps.
  EXPECT_EQ(time_of(steps, 50, true) - plain, 200 * 50 * cost::kMilli);
  // A step without a pause stays well under a millisecond.
  EXPECT_LT(plain / 200, cost::kMilli / 4);
}

}  // namespace
