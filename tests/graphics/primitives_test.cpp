// The drawing primitives, pixel by pixel: what lies inside the shape and what
// lies just outside it.
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "screen_fixture.h"
#include "watch.h"

namespace graphics_test {
namespace {

using namespace platform;

// One expected pixel of a finished drawing. The colour is a palette index as kept in the
// framebuffer, not RGB, and 0 stands for a pixel left undrawn or cleared, so one table can hold
// both the shape and its surroundings.
struct Px {
  int x, y, colour;
};

// Uses EXPECT rather than ASSERT, so one run reports every wrong pixel in the table. The message
// gives only the pixel, so callers that loop over cases add a SCOPED_TRACE to tell which case
// failed.
void expect_pixels(const Bitmap& b, const std::vector<Px>& table) {
  for (const Px& p : table) {
    EXPECT_EQ(b.at(p.x, p.y), p.colour) << "pixel (" << p.x << ", " << p.y << ")";
  }
}

using GraphicsPrimitives = ScreenTest;

TEST_F(GraphicsPrimitives, BarIncludesItsCornersAndNothingAround) {
  const Bitmap b = draw([] {
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(10, 20, 30, 40);
  });
  expect_pixels(b, {{10, 20, RED},
                    {30, 20, RED},
                    {10, 40, RED},
                    {30, 40, RED},
                    {20, 30, RED},
                    {9, 20, 0},
                    {31, 20, 0},
                    {10, 19, 0},
                    {10, 41, 0},
                    {31, 41, 0}});
  // Both corners belong to the bar, so each side is 30 - 10 + 1 = 21 pixels long. The count also
  // catches stray red far from the pixels probed above.
  EXPECT_EQ(count(b, RED), 21 * 21);
  EXPECT_EQ(count(b, WHITE), 0) << "a bar has no outline";
}

TEST_F(GraphicsPrimitives, BarWithReversedCornersIsTheSameBar) {
  // Each call draws on a newly opened screen, so the bitmaps can be compared whole. A difference
  // anywhere fails, not just one at the corners.
  const auto bar = [&](int x1, int y1, int x2, int y2) {
    return draw([=] {
      SETFILLSTYLE(SOLIDFILL, GREEN);
      BAR(x1, y1, x2, y2);
    });
  };
  const Bitmap expected = bar(10, 20, 30, 40);
  EXPECT_EQ(bar(30, 40, 10, 20).data(), expected.data());
  // Here only x is reversed, and in the next line only y. The two axes must be put in order
  // separately; swapping the two points as a whole would not mend these.
  EXPECT_EQ(bar(30, 20, 10, 40).data(), expected.data());
  EXPECT_EQ(bar(10, 40, 30, 20).data(), expected.data());
}

TEST_F(GraphicsPrimitives, BarClipsAtEveryEdge) {
  struct Case {
    int x1, y1, x2, y2;
    long inside;
    std::vector<Px> pixels;
  };
  // The count is the area left after clipping: -5..3 keeps columns and rows 0..3, so 4 * 4 = 16.
  // The last three bars lie wholly outside, one of them starting at x = 640, the first column past
  // the edge. They must draw nothing, rather than be pulled in to the nearest edge.
  const Case cases[] = {
      {-5, -5, 3, 3, 16, {{0, 0, BLUE}, {3, 3, BLUE}, {4, 0, 0}, {0, 4, 0}}},
      {636, 476, 700, 500, 16, {{639, 479, BLUE}, {636, 476, BLUE}, {635, 479, 0}, {639, 475, 0}}},
      {-100, 10, 1000, 10, 640, {{0, 10, BLUE}, {639, 10, BLUE}, {0, 9, 0}, {639, 11, 0}}},
      {10, -100, 10, 1000, 480, {{10, 0, BLUE}, {10, 479, BLUE}, {9, 0, 0}, {11, 479, 0}}},
      {-1000000, -1000000, 1000000, 1000000, 640 * 480, {{0, 0, BLUE}, {639, 479, BLUE}}},
      {640, 0, 700, 479, 0, {}},
      {0, 480, 639, 500, 0, {}},
      {-10, -10, -1, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "BAR(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")");
    const Bitmap b = draw([&] {
      SETFILLSTYLE(SOLIDFILL, BLUE);
      BAR(c.x1, c.y1, c.x2, c.y2);
    });
    EXPECT_EQ(count(b, BLUE), c.inside);
    expect_pixels(b, c.pixels);
  }
}

TEST_F(GraphicsPrimitives, LineFillStripesKeepToTheScreensRows) {
  // Over a red ground, so the stripes' colour 0 shows as written.
  const Bitmap b = draw([] {
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(0, 0, 639, 479);
    SETFILLSTYLE(LINEFILL, YELLOW);
    BAR(100, 5, 110, 12);
  });
  for (int y = 5; y <= 12; ++y) {
    // The stripes are counted from row 0 of the screen, not from the top of the bar. This bar
    // starts at row 5 to tell the two apart: counted from its top, rows 5, 6, 9 and 10 would be
    // yellow. That also makes four rows, so the total below cannot show the difference and this
    // check must.
    const int stripe = y % 4 < 2 ? YELLOW : 0;
    for (int x : {100, 105, 110}) EXPECT_EQ(b.at(x, y), stripe) << "(" << x << ", " << y << ")";
    EXPECT_EQ(b.at(99, y), RED);
    EXPECT_EQ(b.at(111, y), RED);
  }
  EXPECT_EQ(b.at(100, 4), RED);
  EXPECT_EQ(b.at(100, 13), RED);
  EXPECT_EQ(count(b, YELLOW), 11 * 4);  // rows 5, 8, 9, 12
}

// An empty fill still writes: it puts colour 0 over what was there and ignores the colour it was
// given. Treating it as "draw nothing" would leave the red showing through.
TEST_F(GraphicsPrimitives, EmptyFillClearsToColourZero) {
  const Bitmap b = draw([] {
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(0, 0, 20, 20);
    SETFILLSTYLE(EMPTYFILL, YELLOW);
    BAR(5, 5, 15, 15);
  });
  expect_pixels(b, {{5, 5, 0}, {15, 15, 0}, {4, 5, RED}, {16, 15, RED}});
  EXPECT_EQ(count(b, YELLOW), 0);
}

TEST_F(GraphicsPrimitives, UnknownFillPatternKeepsTheStyle) {
  const Bitmap b = draw([] {
    SETFILLSTYLE(SOLIDFILL, GREEN);
    // The unknown pattern makes the whole call void, its colour included. If only the pattern were
    // ignored, the bar would come out red.
    SETFILLSTYLE(99, RED);
    BAR(0, 0, 9, 9);
  });
  EXPECT_EQ(count(b, GREEN), 100);
}

TEST_F(GraphicsPrimitives, LineIncludesBothEnds) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<Px> pixels;
  };
  // The slanted line from (10, 10) to (30, 15) takes 20 steps in x and 5 in y, so it has max(20,
  // 5) + 1 = 21 pixels. The last case has both ends on one point and must still draw that single
  // pixel.
  const Case cases[] = {
      {10, 10, 20, 10, {{10, 10, WHITE}, {20, 10, WHITE}, {9, 10, 0}, {21, 10, 0}, {15, 9, 0}}},
      {20, 10, 10, 10, {{10, 10, WHITE}, {20, 10, WHITE}, {9, 10, 0}, {21, 10, 0}}},
      {10, 10, 10, 20, {{10, 10, WHITE}, {10, 20, WHITE}, {10, 9, 0}, {10, 21, 0}, {11, 15, 0}}},
      {10, 10, 20, 20, {{10, 10, WHITE}, {15, 15, WHITE}, {20, 20, WHITE}, {9, 9, 0}, {21, 21, 0}}},
      {20, 10, 10, 20, {{20, 10, WHITE}, {10, 20, WHITE}, {21, 9, 0}, {9, 21, 0}}},
      {10, 10, 30, 15, {{10, 10, WHITE}, {30, 15, WHITE}, {9, 10, 0}, {31, 15, 0}}},
      {7, 7, 7, 7, {{7, 7, WHITE}, {6, 7, 0}, {8, 7, 0}, {7, 6, 0}, {7, 8, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LINE(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")");
    // No colour is set here, so these lines also rely on white being the drawing colour of a newly
    // opened screen.
    const Bitmap b = draw([&] { LINE(c.x1, c.y1, c.x2, c.y2); });
    expect_pixels(b, c.pixels);
    // One pixel per step along the major axis: no gaps, no doubled pixels.
    EXPECT_EQ(count(b, WHITE), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
  }
}

TEST_F(GraphicsPrimitives, LineIsInTheDrawingColour) {
  const Bitmap b = draw([] {
    SETCOLOR(LIGHTRED);
    LINE(0, 0, 9, 0);
  });
  EXPECT_EQ(count(b, LIGHTRED), 10);
}

TEST_F(GraphicsPrimitives, ThickLinesAreThreePixelsWide) {
  struct Case {
    int x1, y1, x2, y2;
    long pixels;
    std::vector<Px> table;
  };
  // Thickness is added across the major axis only, and the ends are not lengthened. The line from
  // (100, 100) to (120, 105) has 21 columns of three pixels each, 63 in all, and column 99 stays
  // empty.
  const Case cases[] = {
      // Horizontal: rows y-1..y+1 over x1..x2.
      {10,
       50,
       30,
       50,
       3 * 21,
       {{10, 49, WHITE},
        {30, 51, WHITE},
        {20, 50, WHITE},
        {9, 50, 0},
        {31, 50, 0},
        {20, 48, 0},
        {20, 52, 0}}},
      // Vertical: columns x-1..x+1 over y1..y2.
      {50,
       10,
       50,
       30,
       3 * 21,
       {{49, 10, WHITE},
        {51, 30, WHITE},
        {50, 20, WHITE},
        {50, 9, 0},
        {50, 31, 0},
        {48, 20, 0},
        {52, 20, 0}}},
      // Mostly horizontal: widened up and down.
      {100, 100, 120, 105, 3 * 21, {{100, 99, WHITE}, {100, 101, WHITE}, {99, 100, 0}}},
      // Mostly vertical: widened left and right.
      {100, 100, 105, 120, 3 * 21, {{99, 100, WHITE}, {101, 100, WHITE}, {100, 99, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LINE(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")");
    const Bitmap b = draw([&] {
      SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
      LINE(c.x1, c.y1, c.x2, c.y2);
    });
    EXPECT_EQ(count(b, WHITE), c.pixels);
    expect_pixels(b, c.table);
  }
}

// A line style holds until the next call replaces it. If the thick width stayed in force, the
// count would be 33 instead of 11.
TEST_F(GraphicsPrimitives, LineWidthOneAgainAfterThick) {
  const Bitmap b = draw([] {
    SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
    SETLINESTYLE(SOLIDLN, 0, NORMWIDTH);
    LINE(10, 10, 20, 10);
  });
  EXPECT_EQ(count(b, WHITE), 11);
}

TEST_F(GraphicsPrimitives, LinesClipAtEveryEdge) {
  struct Case {
    int x1, y1, x2, y2, thickness;
    long pixels;
  };
  // A thick line along an edge loses the one row or column that falls outside, hence 2 * 640 and 2
  // * 480. The long diagonal is on the screen only where x = y runs from 0 to 479, which gives 480
  // pixels. The line ending at (-1, -100) widens into column 0, but all its rows are negative, so
  // nothing shows.
  const Case cases[] = {
      {-10, 5, 650, 5, NORMWIDTH, 640},
      {5, -10, 5, 490, NORMWIDTH, 480},
      {-50, -50, 700, 700, NORMWIDTH, 480},
      {0, 0, 639, 0, THICKWIDTH, 2 * 640},
      {0, 479, 639, 479, THICKWIDTH, 2 * 640},
      {0, 0, 0, 479, THICKWIDTH, 2 * 480},
      {639, 0, 639, 479, THICKWIDTH, 2 * 480},
      {-5, -5, -1, -100, THICKWIDTH, 0},
      {-30000, 240, 30000, 240, THICKWIDTH, 3 * 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LINE(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", "
                                    << c.y2 << ") width " << c.thickness);
    const Bitmap b = draw([&] {
      SETLINESTYLE(SOLIDLN, 0, c.thickness);
      LINE(c.x1, c.y1, c.x2, c.y2);
    });
    EXPECT_EQ(count(b, WHITE), c.pixels);
  }
}

// A convex shape has no hole and its outline holds the fill: along every row,
// everything between its leftmost and rightmost pixel is drawn, and those two
// are the outline's.
void expect_closed_rows(const Bitmap& b, int outline) {
  for (int y = 0; y < b.height(); ++y) {
    // -1 means that no drawn pixel has been met in this row yet. Drawn means any colour but 0, so
    // callers must use a non-zero fill and a non-zero outline, and the two must differ for the
    // edge checks to mean anything.
    int left = -1, right = -1;
    for (int x = 0; x < b.width(); ++x) {
      if (b.at(x, y) == 0) continue;
      if (left < 0) left = x;
      right = x;
    }
    // Rows the shape does not reach are skipped, so an entirely blank bitmap would pass. The
    // caller has to check separately that something was drawn.
    if (left < 0) continue;
    // A failed ASSERT leaves only this helper, which keeps one bad shape from flooding the log.
    // The caller's loop still goes on to the next shape.
    ASSERT_EQ(b.at(left, y), outline)
        << "fill outside the outline at (" << left << ", " << y << ")";
    ASSERT_EQ(b.at(right, y), outline)
        << "fill outside the outline at (" << right << ", " << y << ")";
    for (int x = left; x <= right; ++x)
      ASSERT_NE(b.at(x, y), 0) << "gap at (" << x << ", " << y << ")";
  }
}

TEST_F(GraphicsPrimitives, FillPolyFillsInsideAndOutlinesInTheDrawingColour) {
  const PointType square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  const Bitmap b = draw([&] {
    SETFILLSTYLE(SOLIDFILL, RED);
    SETCOLOR(YELLOW);
    FILLPOLY(4, square);
  });
  expect_pixels(b, {{10, 10, YELLOW},
                    {20, 20, YELLOW},
                    {15, 10, YELLOW},
                    {20, 15, YELLOW},
                    {11, 11, RED},
                    {19, 19, RED},
                    {15, 15, RED},
                    {9, 15, 0},
                    {21, 15, 0},
                    {15, 9, 0},
                    {15, 21, 0}});
  // Four edges of 10 steps make 40 outline pixels, and 40 + 81 = 121 is the full 11 * 11 square.
  // The closing edge from the last point to the first is included, though the array does not
  // repeat the first point; without it the count would be 31.
  EXPECT_EQ(count(b, YELLOW), 40);
  EXPECT_EQ(count(b, RED), 9 * 9);
}

TEST_F(GraphicsPrimitives, FillPolyFillsSlantedOutlinesExactly) {
  const std::vector<std::vector<PointType>> shapes = {
      {{100, 100}, {300, 120}, {180, 260}},
      {{50, 400}, {60, 300}, {330, 310}, {400, 420}},
      {{320, 10}, {330, 200}, {310, 200}},  // thin and steep
      {{0, 0}, {639, 1}, {1, 2}},           // thin and flat
  };
  for (const auto& shape : shapes) {
    const Bitmap b = draw([&] {
      SETFILLSTYLE(SOLIDFILL, BLUE);
      SETCOLOR(LIGHTGRAY);
      FILLPOLY(static_cast<int>(shape.size()), shape.data());
    });
    // Guards the row check below, which accepts a screen with nothing on it.
    EXPECT_GT(count(b, LIGHTGRAY), 0);
    expect_closed_rows(b, LIGHTGRAY);
  }
}

TEST_F(GraphicsPrimitives, FillPolyIsEvenOdd) {
  // A five-pointed star drawn in one stroke: its middle lies inside twice.
  const PointType star[] = {{300, 100}, {360, 280}, {210, 170}, {390, 170}, {240, 280}};
  const Bitmap b = draw([&] {
    SETFILLSTYLE(SOLIDFILL, GREEN);
    FILLPOLY(5, star);
  });
  // On row 200 the star's edges cross at about x = 251, 267, 333 and 349. Two crossings lie left
  // of 300, an even number, so the point is outside. On row 140 the crossings are near 287 and
  // 313, so only one lies to its left and the point is inside.
  EXPECT_EQ(b.at(300, 200), 0) << "the middle is outside";
  EXPECT_EQ(b.at(300, 140), GREEN) << "a point is inside";
  EXPECT_EQ(b.at(250, 260), GREEN) << "a point is inside";
  EXPECT_EQ(b.at(300, 50), 0);
}

TEST_F(GraphicsPrimitives, FillPolyInStripesWithAThickOutline) {
  const PointType square[] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
  const Bitmap b = draw([&] {
    SETFILLSTYLE(LINEFILL, LIGHTBLUE);
    SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
    SETCOLOR(DARKGRAY);
    FILLPOLY(4, square);
  });
  // The outline covers one pixel each side of the edges.
  expect_pixels(b, {{99, 120, DARKGRAY},
                    {101, 120, DARKGRAY},
                    {98, 120, 0},
                    {141, 120, DARKGRAY},
                    {142, 120, 0},
                    {120, 99, DARKGRAY},
                    {120, 141, DARKGRAY},
                    {120, 142, 0}});
  // The thick edges take rows 99..101 and 139..141, so 102..138 are the rows of pure fill. The
  // stripes follow the screen's rows here as in BAR: row 102 is empty and row 104 is light blue.
  for (int y = 102; y <= 138; ++y) {
    EXPECT_EQ(b.at(120, y), y % 4 < 2 ? LIGHTBLUE : 0) << "row " << y;
  }
}

TEST_F(GraphicsPrimitives, FillPolyClipsAndTakesTheWholeRangeOfCoordinates) {
  // Two edges lie off the screen, and the other two run along x = 50 and y = 50. The visible fill
  // is therefore columns and rows 0..49, bordered by white on the right and below only.
  const PointType corner[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
  const Bitmap b = draw([&] {
    SETFILLSTYLE(SOLIDFILL, RED);
    FILLPOLY(4, corner);
  });
  expect_pixels(
      b, {{0, 0, RED}, {49, 49, RED}, {50, 50, WHITE}, {0, 50, WHITE}, {51, 0, 0}, {0, 51, 0}});

  // The corners are the extremes of a signed 16-bit number. A side is 65535 long, which does not
  // fit in that range, so differences need wider arithmetic. The outline is wholly off the screen
  // and every visible pixel must be fill.
  const PointType huge[] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
  const Bitmap all = draw([&] {
    SETFILLSTYLE(SOLIDFILL, RED);
    FILLPOLY(4, huge);
  });
  EXPECT_EQ(count(all, RED), 640 * 480);
}

// Zero points, a negative count and a null array draw nothing, one point gives one pixel, and two
// give the line between them. draw() also expects exit code 0 and no host errors, so none of these
// calls may end the program.
TEST_F(GraphicsPrimitives, FillPolyOfTooFewPoints) {
  const PointType points[] = {{10, 10}, {20, 10}};
  EXPECT_EQ(count(draw([&] { FILLPOLY(0, points); }), 0), 640 * 480);
  EXPECT_EQ(count(draw([&] { FILLPOLY(-3, points); }), 0), 640 * 480);
  EXPECT_EQ(count(draw([&] { FILLPOLY(5, nullptr); }), 0), 640 * 480);
  EXPECT_EQ(count(draw([&] { FILLPOLY(1, points); }), WHITE), 1);
  EXPECT_EQ(count(draw([&] { FILLPOLY(2, points); }), WHITE), 11);
}

TEST_F(GraphicsPrimitives, PutPixelClipsAndKeepsColoursInTheSixteen) {
  const Bitmap b = draw([] {
    PUTPIXEL(0, 0, YELLOW);
    PUTPIXEL(639, 479, BLUE);
    // A plain offset of y * 640 + x would put (640, 0) at (0, 1) instead of dropping it, so x and
    // y each need their own range check. The red count below finds a pixel that wrapped round.
    const std::pair<int, int> outside[] = {{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-99999, 99999}};
    for (auto [x, y] : outside) PUTPIXEL(x, y, RED);
    // Only the low four bits of a colour count: 16 + GREEN becomes GREEN, and -1, with all its
    // bits set, becomes 15, which is WHITE.
    PUTPIXEL(5, 5, 16 + GREEN);
    PUTPIXEL(6, 5, -1);
  });
  expect_pixels(b, {{0, 0, YELLOW}, {639, 479, BLUE}, {5, 5, GREEN}, {6, 5, WHITE}});
  EXPECT_EQ(count(b, RED), 0);
  EXPECT_EQ(count(b, 0), 640 * 480 - 4);
}

TEST_F(GraphicsPrimitives, ClearDeviceClearsEverything) {
  const Bitmap b = draw([] {
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(0, 0, 639, 479);
    LINE(0, 0, 639, 479);
    CLEARDEVICE();
  });
  EXPECT_EQ(count(b, 0), 640 * 480);
}

// The tests above compare palette indices; this one goes through to the RGB that the host shows.
// Colour 6 is the irregular entry: its green is 0x55, which makes it brown rather than dark
// yellow.
TEST_F(GraphicsPrimitives, TheScreenShowsTheStandardEgaColours) {
  const std::uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  run([] {
    ScreenTest::open();
    for (int c = 0; c < 16; ++c) PUTPIXEL(c, 0, c);
  });
  for (int c = 0; c < 16; ++c) EXPECT_EQ(host.final_frame.pixel(c, 0), ega[c]) << "colour " << c;
}

// The background colour changes what index 0 looks like, not the stored pixels. So a pixel
// explicitly drawn in BLACK turns blue along with the untouched screen, while the red bar stays as
// it was.
TEST_F(GraphicsPrimitives, BackgroundColourRecoloursPixelsAlreadyDrawn) {
  run([] {
    ScreenTest::open();
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(0, 0, 9, 9);
    PUTPIXEL(20, 20, BLACK);
    SETBKCOLOR(BLUE);
  });
  // This is a reference to the host's own frame, not a copy. The second run below replaces that
  // frame, so the checks through it have to come first.
  const Frame& f = host.final_frame;
  EXPECT_EQ(f.pixel(5, 5), 0xAA0000u) << "the bar keeps its colour";
  EXPECT_EQ(f.pixel(20, 20), 0x0000AAu) << "colour 0 drawn before shows blue";
  EXPECT_EQ(f.pixel(639, 479), 0x0000AAu) << "the cleared screen shows blue";

  // Going back to black must undo an earlier change of background, not be taken as "nothing to
  // do".
  run([] {
    ScreenTest::open();
    SETBKCOLOR(LIGHTGREEN);
    SETBKCOLOR(BLACK);
  });
  EXPECT_EQ(host.final_frame.pixel(100, 100), 0x000000u);
}

TEST_F(GraphicsPrimitives, BackgroundColourChangeIsPresented) {
  // The host presents only changed frames: a new background is a change.
  std::vector<std::uint32_t> seen;
  testing_support::Watch watch;
  watch.frame = [&](std::int64_t, const Frame& f) { seen.push_back(f.pixel(0, 0)); };
  // The fixture's run() has no way to pass an observer, so this calls the platform's directly. The
  // watch and the vector it fills are locals that must outlive the run.
  platform::run(host,
                [] {
                  ScreenTest::open();
                  // Frames go out at most once a frame period, so the pause lets the black screen
                  // be presented before the colour changes. Without it the first frame seen might
                  // already be blue.
                  DELAY(100);
                  SETBKCOLOR(BLUE);
                  DELAY(100);
                },
                {.observer = &watch});
  // Must be an ASSERT: front() and back() on an empty vector are undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0x000000u);
  EXPECT_EQ(seen.back(), 0x0000AAu);
}

}  // namespace
}  // namespace graphics_test
