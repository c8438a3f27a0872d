// Texts on the graphics screen: the 8x8 font, the stroked fonts read from the
// driver's directory at their first use, and the silent fall-back to 8x8.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/time/costs.h"
#include "core/video/raster.h"
#include "screen_fixture.h"

namespace graphics_test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// The edges are inclusive and start inside out: left and top beyond any screen, right and bottom
// at -1. The first lit pixel therefore sets all four. With nothing lit they stay that way, so
// check lit before trusting them.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  long lit = 0;
};

// Where the non-zero pixels are.
Box lit_box(const Bitmap& b) {
  Box box;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      // Zero is the background, so text drawn in colour 0 would not be found.
      if (b.at(x, y) == 0) continue;
      ++box.lit;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// Adds the picture that every fall-back is compared with, pixel for pixel.
class GraphicsText : public ScreenTest {
 protected:
  // Everything an 8x8 text of "Exit" at (40, 40) in light blue draws.
  Bitmap eight_by_eight() {
    return draw([] {
      SETCOLOR(LIGHTBLUE);
      OUTTEXTXY(40, 40, "Exit");
    });
  }
};

TEST_F(GraphicsText, EightByEightTextSitsInItsCellsInTheDrawingColour) {
  std::int64_t called_at = 0, took = 0;
  const Bitmap b = draw([&] {
    SETCOLOR(YELLOW);
    // Read directly before the call, with nothing between to move the clock. It serves twice: for
    // the cost, and for the record's at_ns, which must be the time the call began.
    called_at = machine().now();
    OUTTEXTXY(100, 50, "H#W");
    took = machine().now() - called_at;
  });
  const Box box = lit_box(b);
  EXPECT_GT(box.lit, 20);
  // Equal counts mean that no lit pixel has another colour.
  EXPECT_EQ(count(b, YELLOW), box.lit);
  EXPECT_GE(box.left, 100);
  EXPECT_GE(box.top, 50);
  // Three cells of 8 pixels from x = 100 end at 123, and the single row of cells from y = 50 ends
  // at 57.
  EXPECT_LE(box.right, 100 + 3 * 8 - 1);
  EXPECT_LE(box.bottom, 50 + 7);
  // The cells do not overlap, so every lit pixel was written once.
  EXPECT_EQ(took, cost::kServiceCall + box.lit * cost::kPixel);

  // Stops here if the count is wrong, because the next line takes the first record.
  ASSERT_EQ(host.texts.size(), 1u);
  const TextRecord& r = host.texts[0];
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.text, "H#W");
  EXPECT_EQ(r.colour, YELLOW);
  EXPECT_EQ(r.font, DEFAULTFONT);
  EXPECT_EQ(r.size, 1);
  EXPECT_EQ(r.at_ns, called_at);
}

TEST_F(GraphicsText, StrokedFontsLoadFromTheirFiles) {
  struct Case {
    int font, size;
  };
  for (const Case c : {Case{8, 1}, Case{8, 4}, Case{8, 7}, Case{TRIPLEXFONT, 2}}) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << " size " << c.size);
    // All passes share the fixture's host, so the record of the previous size must go before
    // exactly one can be expected.
    host.texts.clear();
    const Bitmap b = draw([&] {
      SETTEXTSTYLE(c.font, HORIZDIR, c.size);
      // A font that failed to load would show as DEFAULTFONT with size 1, so these two tell a real
      // load from a silent fall-back.
      EXPECT_EQ(machine().screen.text_font(), c.font);
      EXPECT_EQ(machine().screen.text_size(), c.size);
      SETCOLOR(LIGHTRED);
      OUTTEXTXY(150, 120, "ZUVA");
    });
    const Box box = lit_box(b);
    EXPECT_GT(box.lit, 0);
    EXPECT_EQ(count(b, LIGHTRED), box.lit);
    EXPECT_GE(box.top, 120) << "placed by its top";
    EXPECT_GE(box.left, 150) << "placed by its left end";
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0].font, c.font);
    EXPECT_EQ(host.texts[0].size, c.size);
  }
}

TEST_F(GraphicsText, LargerSizesAreLarger) {
  const auto height = [&](int size) {
    const Box box = lit_box(draw([&] {
      SETTEXTSTYLE(8, HORIZDIR, size);
      OUTTEXTXY(10, 10, "Hraci");
    }));
    // One less than the number of rows, which does not matter for comparing. If nothing were lit
    // this would be -1 - 1048576, far below zero, and the comparison with previous would fail.
    return box.bottom - box.top;
  };
  int previous = 0;
  for (int size : {1, 2, 4, 7}) {
    const int h = height(size);
    EXPECT_GT(h, previous) << "size " << size;
    previous = h;
  }
}

// The expected cost is worked out by stroking the same text at the same place and size without a
// screen, then compared with the time the real call takes.
TEST_F(GraphicsText, StrokedTextCostsItsCallItsCharactersAndItsPixels) {
  const auto font = load_stroke_font(dir / "lcom.chr");
  ASSERT_NE(font, nullptr);
  // The pixels the strokes write, each segment a one-pixel line.
  long written = 0;
  // Writes are counted, not lit pixels: a point shared by two segments is written and paid for
  // twice, so counting the framebuffer would give too little. Points outside 640 by 480 are not
  // paid for.
  const int chars =
      draw_stroke_text(*font, 7, 100, 90, "ZORVEK WORKS ", [&](int a, int b, int c, int d) {
        for_each_line_point(
            a, b, c, d, [&](int x, int y) { written += x >= 0 && y >= 0 && x < 640 && y < 480; });
      });
  std::int64_t took = 0;
  draw([&] {
    SETTEXTSTYLE(8, HORIZDIR, 7);
    // The clock is read after SETTEXTSTYLE, so choosing and loading the font stays out of the
    // measured time.
    const std::int64_t start = machine().now();
    OUTTEXTXY(100, 90, "ZORVEK WORKS ");
    took = machine().now() - start;
  });
  // Six letters, a space, five letters and the space at the end: spaces cost as characters
  // although they need no strokes.
  EXPECT_EQ(chars, 13);
  // The character part grows with the size: 13 characters at size 7 pay 91 times kTextCharPerSize.
  EXPECT_EQ(took, cost::kServiceCall + written * cost::kPixel + cost::kTextCall +
                      chars * 7 * cost::kTextCharPerSize);
}

// Texts across the four corners, one far outside, and one much wider than the screen. The main
// check is inside draw, which expects exit code 0 and no errors; the last line only makes sure
// that something was visible.
TEST_F(GraphicsText, StrokedTextClipsAtEveryEdge) {
  const Bitmap b = draw([] {
    SETTEXTSTYLE(8, HORIZDIR, 7);
    OUTTEXTXY(-40, -30, "WMW");
    OUTTEXTXY(600, 440, "WMW");
    OUTTEXTXY(-40, 440, "WMW");
    OUTTEXTXY(600, -30, "WMW");
    OUTTEXTXY(-100000, 100000, "WMW");
    OUTTEXTXY(0, 200, std::string(500, 'W'));
  });
  EXPECT_GT(lit_box(b).lit, 0);
}

TEST_F(GraphicsText, AMissingOrDamagedFontFileGivesTheEightByEightFont) {
  struct Case {
    const char* what;
    void (*damage)(const testing_support::GameDir&);
  };
  const Case cases[] = {
      {"missing", [](const testing_support::GameDir& d) { fs::remove(d / "lcom.chr"); }},
      {"empty", [](const testing_support::GameDir& d) { d.write("lcom.chr", ""); }},
      {"truncated",
       [](const testing_support::GameDir& d) {
         // The beginning is genuine and only the rest is missing, so the loader cannot judge by
         // the start of the file alone.
         const std::string full = d.read("lcom.chr");
         d.write("lcom.chr", full.substr(0, full.size() / 3));
       }},
      {"garbage",
       [](const testing_support::GameDir& d) { d.write("lcom.chr", std::string(3000, '\x7f')); }},
      {"a directory",
       [](const testing_support::GameDir& d) {
         fs::remove(d / "lcom.chr");
         fs::create_directory(d / "lcom.chr");
       }},
      {"the driver file instead",
       [](const testing_support::GameDir& d) { d.write("lcom.chr", d.read("egavga.bgi")); }},
  };
  // Drawn from the fixture's undamaged directory, once, before the cases run in directories of
  // their own.
  const Bitmap expected = eight_by_eight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::GameDir d;
    // Without a font file to damage, a case would pass for the wrong reason.
    ASSERT_TRUE(d.exists("lcom.chr"));
    c.damage(d);
    HeadlessHost h({.dir = d.path()});
    std::optional<Bitmap> shot;
    // The steps of draw are repeated here because draw always uses the fixture's host, and this
    // run needs the one on the damaged directory.
    const int code = platform::run(h, [&] {
      ScreenTest::open();
      SETTEXTSTYLE(8, HORIZDIR, 4);
      // Font and size fall back together: size 4 was asked for, but the 8x8 font is used at size
      // 1.
      EXPECT_EQ(machine().screen.text_font(), DEFAULTFONT);
      EXPECT_EQ(machine().screen.text_size(), 1);
      SETCOLOR(LIGHTBLUE);
      OUTTEXTXY(40, 40, "Exit");
      shot = machine().screen.pixels();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(h.errors.empty()) << "silently";
    // shot stays empty if the program ended early, so this must hold before it is read.
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->data(), expected.data());
    ASSERT_EQ(h.texts.size(), 1u);
    // The record names the font that was drawn with, not the one asked for.
    EXPECT_EQ(h.texts[0].font, DEFAULTFONT);
    EXPECT_EQ(h.texts[0].size, 1);
  }
}

// Here the directory is intact and the number itself has no usable font, negative and large values
// included. The result must be the same picture as with a damaged file.
TEST_F(GraphicsText, FontsWithoutAFileGiveTheEightByEightFont) {
  const Bitmap expected = eight_by_eight();
  for (int font : {0, 2, 3, 4, 7, 9, 10, 11, -1, 99}) {
    SCOPED_TRACE(testing::Message() << "font " << font);
    const Bitmap b = draw([&] {
      SETTEXTSTYLE(font, HORIZDIR, 4);
      EXPECT_EQ(machine().screen.text_font(), DEFAULTFONT);
      EXPECT_EQ(machine().screen.text_size(), 1);
      SETCOLOR(LIGHTBLUE);
      OUTTEXTXY(40, 40, "Exit");
    });
    EXPECT_EQ(b.data(), expected.data());
  }
}

// A refused font does not leave the earlier one in force: both the font 8 and its size 4 are given
// up.
TEST_F(GraphicsText, ABadFontAfterAGoodOneFallsBackToo) {
  draw([] {
    SETTEXTSTYLE(8, HORIZDIR, 4);
    SETTEXTSTYLE(5, HORIZDIR, 4);
    EXPECT_EQ(machine().screen.text_font(), DEFAULTFONT);
    EXPECT_EQ(machine().screen.text_size(), 1);
  });
}

// The range is 1 to 10, so 0 and -5 become 1 and 50 becomes 10. The 10 also shows that font 8 is
// still in use, as a fall-back would have given 1.
TEST_F(GraphicsText, SizesOutsideTheRangeAreClamped) {
  draw([] {
    SETTEXTSTYLE(8, HORIZDIR, 0);
    EXPECT_EQ(machine().screen.text_size(), 1);
    SETTEXTSTYLE(8, HORIZDIR, -5);
    EXPECT_EQ(machine().screen.text_size(), 1);
    SETTEXTSTYLE(8, HORIZDIR, 50);
    EXPECT_EQ(machine().screen.text_size(), 10);
  });
}

TEST_F(GraphicsText, FontsAreReadAtTheirFirstUseAfterEachOpen) {
  // The contents are kept so that the file can be put back later in the test.
  const std::string font = dir.read("lcom.chr");
  const int code = run([&] {
    // Taken once and used across all three opens, so it relies on INITGRAPH resetting this screen
    // and not replacing it.
    const GraphicsScreen& s = machine().screen;
    ScreenTest::open();
    SETTEXTSTYLE(8, HORIZDIR, 4);
    EXPECT_EQ(s.text_font(), 8);
    fs::remove(dir / "lcom.chr");
    SETTEXTSTYLE(8, HORIZDIR, 2);
    EXPECT_EQ(s.text_font(), 8) << "already read";

    ScreenTest::open();
    EXPECT_EQ(s.text_font(), DEFAULTFONT) << "an open resets the style";
    SETTEXTSTYLE(8, HORIZDIR, 4);
    EXPECT_EQ(s.text_font(), DEFAULTFONT) << "read again, and gone";
    // A failed read is remembered just like a good one: with the file back in place, the 8x8 font
    // stays until the next INITGRAPH.
    dir.write("lcom.chr", font);
    SETTEXTSTYLE(8, HORIZDIR, 4);
    EXPECT_EQ(s.text_font(), DEFAULTFONT) << "not read again until the next open";

    ScreenTest::open();
    SETTEXTSTYLE(8, HORIZDIR, 4);
    EXPECT_EQ(s.text_font(), 8);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(GraphicsText, FontsComeFromTheDriversDirectory) {
  fs::create_directory(dir / "drv");
  for (const char* name : {"egavga.bgi", "lcom.chr", "trip.chr"})
    fs::copy_file(dir / name, dir / "drv" / name);
  // The driver's directory now lacks this font while the current one still has it, so a search in
  // the wrong place would succeed and be noticed.
  fs::remove(dir / "drv" / "trip.chr");
  const int code = run([] {
    std::int16_t driver = DETECT, mode = 0;
    ASSERT_EQ(INITGRAPH(driver, mode, "drv"), GROK);
    // A check that the fonts in drv are found at all, without which the fall-back below would
    // prove little.
    SETTEXTSTYLE(8, HORIZDIR, 4);
    EXPECT_EQ(machine().screen.text_font(), 8);
    SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 2);
    EXPECT_EQ(machine().screen.text_font(), DEFAULTFONT)
        << "trip.chr of the current directory is not the driver's";
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace graphics_test
