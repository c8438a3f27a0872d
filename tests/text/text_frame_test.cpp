// The text screen as the composer draws it: 80x25 cells of 8x16 glyphs in a
// 640x400 frame, the 16 text colours, the cursor's underline.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/video/colours.h"
#include "core/machine.h"
#include "headless/headless_host.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/picture.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using namespace platform;

// The colours as the frame gives them. The values of the one table are checked
// where the driver file carries them (driver_file_test.cpp).
std::uint32_t colour(int c) {
  const Rgb rgb = kStandardColours.at(static_cast<std::size_t>(c));
  return (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
}

// The VGA's H: 16 lines of 8 pixels.
constexpr const char* kH[16] = {
    "........", "........", "##...##.", "##...##.", "##...##.", "##...##.", "#######.", "##...##.",
    "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........"};

Frame frame_after(const std::function<void()>& program) {
  HeadlessHost host;
  EXPECT_EQ(run(host, program), 0);
  return host.final_frame;
}

// The cell at (col, row) shows pattern in fg on bg.
void expect_cell(const Frame& f, int col, int row, const char* const (&pattern)[16],
                 std::uint32_t fg, std::uint32_t bg) {
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(f.pixel(col * 8 + x, row * 16 + line), pattern[line][x] == '#' ? fg : bg)
          << "cell " << col << "," << row << ", pixel " << x << "," << line;
}

TEST(TextFrame, IsTheVgaTextModeResolution) {
  const Frame f = frame_after([] {});
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.height, 400);
}

TEST(TextFrame, GlyphsStandInTheirCellsInTheirColours) {
  const Frame f = frame_after([] {
    TEXTCOLOR(YELLOW);
    TEXTBACKGROUND(BLUE);
    WRITE("H");
    TEXTCOLOR(YELLOW + 128);  // blinking shows steadily
    WRITE("H");
    TEXTCOLOR(LIGHTGRAY);
    TEXTBACKGROUND(BLACK);
    for (int i = 0; i < 23; ++i) WRITELN();
    WRITE(std::string(79, ' ') + "H");  // the last column of row 23
  });
  expect_cell(f, 0, 0, kH, colour(YELLOW), colour(BLUE));
  expect_cell(f, 1, 0, kH, colour(YELLOW), colour(BLUE));
  expect_cell(f, 79, 23, kH, colour(LIGHTGRAY), colour(BLACK));
  EXPECT_EQ(f.pixel(2 * 8, 6), 0x000000u) << "the cell after the text";
}

// The text's colours in the frame.
TEST(TextFrame, ColouredTextAsTheFrameShowsIt) {
  HeadlessHost host;
  ASSERT_EQ(run(host,
                [&] {
                  TEXTCOLOR(LIGHTRED);
                  TEXTBACKGROUND(CYAN);
                  WRITE("Hi there");
                  const Machine& m = machine();
                  ASSERT_EQ(picture::width(m), 640);
                  ASSERT_EQ(picture::height(m), 400);
                }),
            0);
  const Frame& f = host.final_frame;
  EXPECT_EQ(f.pixel(0, 8), colour(LIGHTRED)) << "the H's left stroke";
  EXPECT_EQ(f.pixel(3, 8), colour(CYAN)) << "inside the H";
}

TEST(TextFrame, ShowsTheSixteenForegroundsAndEightBackgrounds) {
  const Frame f = frame_after([] {
    for (int c = 0; c < 16; ++c) {
      TEXTCOLOR(c);
      WRITE("\xDB");  // the full block
    }
    WRITELN();
    for (int c = 0; c < 8; ++c) {
      TEXTBACKGROUND(c);
      WRITE(" ");
    }
  });
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(f.pixel(c * 8, 0), colour(c)) << "foreground " << c;
    EXPECT_EQ(f.pixel(c * 8 + 7, 15), colour(c)) << "foreground " << c;
  }
  for (int c = 0; c < 8; ++c)
    EXPECT_EQ(f.pixel(c * 8 + 3, 16 + 8), colour(c)) << "background " << c;
}

// The cursor: an underline on lines 13 and 14 of its cell, in the cell's
// foreground colour; no other cell has one.
TEST(TextFrame, TheCursorIsAnUnderlineInItsCell) {
  const char* const kUnderline[16] = {"........", "........", "........", "........",
                                      "........", "........", "........", "........",
                                      "........", "........", "........", "........",
                                      "........", "########", "########", "........"};
  const char* const kBlank[16] = {"........", "........", "........", "........",
                                  "........", "........", "........", "........",
                                  "........", "........", "........", "........",
                                  "........", "........", "........", "........"};
  const Frame f = frame_after([] {
    TEXTCOLOR(LIGHTGREEN);
    TEXTBACKGROUND(RED);
    CLRSCR();
    WRITELN("ab");
    WRITE("cd");
  });
  expect_cell(f, 2, 1, kUnderline, colour(LIGHTGREEN), colour(RED));
  expect_cell(f, 2, 0, kBlank, colour(LIGHTGREEN), colour(RED));
  expect_cell(f, 0, 2, kBlank, colour(LIGHTGREEN), colour(RED));
}

// The headless host's frames in text mode are the text screen's.
TEST(TextFrame, TheHeadlessHostCapturesItAtItsFrames) {
  HeadlessHost host;
  std::vector<Frame> frames;
  testing_support::Watch watch;
  watch.frame = [&](std::int64_t, const Frame& f) { frames.push_back(f); };
  EXPECT_EQ(run(host,
                [] {
                  DELAY(100);
                  TEXTCOLOR(WHITE);
                  WRITE("H");
                  DELAY(100);
                },
                {.observer = &watch}),
            0);
  ASSERT_GE(frames.size(), 2u);
  expect_cell(frames.back(), 0, 0, kH, colour(WHITE), colour(BLACK));
  EXPECT_EQ(frames.back().rgb, host.final_frame.rgb);
  EXPECT_NE(frames.front().rgb, frames.back().rgb);
}

}  // namespace
