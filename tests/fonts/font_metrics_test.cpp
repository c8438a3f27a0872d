// The stroked fonts' sizes against the screens their texts are drawn on: each
// text must fit the bar, button or underline drawn around it.
#include <gtest/gtest.h>

#include <span>

#include "font_test_support.h"
#include "game_tables.h"

namespace {

using font_test::Box;
using font_test::Segment;

std::shared_ptr<const platform::StrokeFont> font_number(int number) {
  return platform::load_stroke_font(font_test::built(number == 8 ? "lcom.chr" : "trip.chr"));
}

constexpr int kWhole = -1;

struct Fit {
  int font, size, x, y;
  std::string_view text;
  int glyph;  // index of the one character checked, or kWhole
  Box inside;
  int reach_right = INT_MIN;  // the pixels must reach at least this far right
};

// Which pixels a character of a text covers: what the text up to it draws,
// after what the text before it draws.
Box glyph_box(const platform::StrokeFont& font, const Fit& fit) {
  const auto all = font_test::segments(font, fit.size, fit.x, fit.y, fit.text);
  if (fit.glyph == kWhole) return font_test::pixel_box(all);
  const auto upto = font_test::segments(
      font, fit.size, fit.x, fit.y, fit.text.substr(0, static_cast<std::size_t>(fit.glyph) + 1));
  const auto before = font_test::segments(font, fit.size, fit.x, fit.y,
                                          fit.text.substr(0, static_cast<std::size_t>(fit.glyph)));
  return font_test::pixel_box(std::span(upto).subspan(before.size()));
}

const Fit kFits[] = {
    // Menu rows: plus and minus on their buttons.
    {8, 4, 100, 100, "+  -  Trat : very easy", 0, game_tables::kMenuTrackUp.inner()},
    {8, 4, 100, 100, "+  -  Trat : very easy", 3, game_tables::kMenuTrackDown.inner()},
    {8, 4, 100, 150, "+  -  Kola : ", 0, game_tables::kMenuLapsUp.inner()},
    {8, 4, 100, 150, "+  -  Kola : ", 3, game_tables::kMenuLapsDown.inner()},
    {8, 4, 100, 200, "+  -  Hraci : ", 0, game_tables::kMenuPlayersUp.inner()},
    {8, 4, 100, 200, "+  -  Hraci : ", 3, game_tables::kMenuPlayersDown.inner()},
    // Menu bars.
    {8, 4, 100, 50, "      Play game", kWhole, game_tables::kMenuPlay},
    {8, 4, 100, 250, "      Info ", kWhole, game_tables::kMenuInfo},
    {8, 4, 100, 300, "      Exit ", kWhole, game_tables::kMenuExit},
    {8, 4, 200, 10, "Casy hracu : ", kWhole, {190, 10, 430, 50}},
    {8, 4, 100, 200, "Pripravi se hrac ", kWhole, {100, 200, 449, 479}},
    // Setup's boxes.
    {8, 4, 280, 200, "Config", kWhole, game_tables::kSetupConfig},
    {8, 4, 280, 300, " Quit", kWhole, game_tables::kSetupQuit},
    {8, 4, 280, 100, " 386", kWhole, game_tables::kSetupCpu386},
    {8, 4, 280, 200, " 486", kWhole, game_tables::kSetupCpu486},
    {8, 4, 260, 300, "Pentium", kWhole, game_tables::kSetupCpuPentium},
    {1, 2, 600, 450, "ZW", kWhole, {600, 450, 639, 479}},
    // Intro words above their underlines; the last one spread over its line.
    {8, 7, 100, 90, "ZORVEK WORKS ", kWhole, {100, 90, 599, 179}},
    {8, 7, 100, 190, "   present", kWhole, {100, 190, 639, 279}},
    {8, 7, 100, 290, "    ZUVA", kWhole, {205, 290, 440, 379}, 330},
    // A credit line.
    {8,
     1,
     180,
     400,
     "Hru vytvorilo studio ZORVEK WORKS v roce 1997.",
     kWhole,
     {180, 400, 639, 479}},
};

TEST(StrokeFontMetrics, ScreenTextsFitWhereTheyAreDrawn) {
  for (const Fit& fit : kFits) {
    SCOPED_TRACE(testing::Message() << "font " << fit.font << " size " << fit.size << " \""
                                    << fit.text << "\" char " << fit.glyph);
    const auto font = font_number(fit.font);
    ASSERT_NE(font, nullptr);
    const Box box = glyph_box(*font, fit);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, fit.inside.left);
    EXPECT_GE(box.top, fit.inside.top);
    EXPECT_LE(box.right, fit.inside.right);
    EXPECT_LE(box.bottom, fit.inside.bottom);
    EXPECT_GE(box.right, fit.reach_right);
  }
}

TEST(StrokeFontMetrics, LargerSizesAreLarger) {
  for (const int number : {8, 1}) {
    const auto font = font_number(number);
    ASSERT_NE(font, nullptr);
    for (int size = 1; size < 10; ++size) {
      SCOPED_TRACE(testing::Message() << "font " << number << " size " << size);
      EXPECT_LT(platform::stroke_text_width(*font, size, "Wm"),
                platform::stroke_text_width(*font, size + 1, "Wm"));
      EXPECT_LT(platform::stroke_text_height(*font, size),
                platform::stroke_text_height(*font, size + 1));
      const Box small = font_test::pixel_box(font_test::segments(*font, size, 0, 0, "Wm"));
      const Box large = font_test::pixel_box(font_test::segments(*font, size + 1, 0, 0, "Wm"));
      EXPECT_LT(small.right, large.right);
      EXPECT_LT(small.bottom, large.bottom);
    }
  }
}

// The top-left corner is the font's: its highest glyph touches y, its lowest
// ends on the last row of the text's height; blanks draw nothing but move the pen.
TEST(StrokeFontMetrics, TextSitsBelowAndRightOfItsCorner) {
  std::string every;
  for (char c = '!'; c <= '~'; ++c) every += c;
  for (const int number : {8, 1}) {
    const auto font = font_number(number);
    ASSERT_NE(font, nullptr);
    for (const int size : {1, 2, 4, 7}) {
      SCOPED_TRACE(testing::Message() << "font " << number << " size " << size);
      const Box box = font_test::pixel_box(font_test::segments(*font, size, 30, 40, every));
      EXPECT_EQ(box.top, 40);
      EXPECT_EQ(box.bottom, 40 + platform::stroke_text_height(*font, size) - 1);
      EXPECT_GE(box.left, 30);
      EXPECT_TRUE(font_test::segments(*font, size, 30, 40, "   ").empty());
      const int blanks = platform::stroke_text_width(*font, size, "   ");
      EXPECT_GT(blanks, 0);
      const Box shifted = font_test::pixel_box(font_test::segments(*font, size, 30, 40, "   A"));
      const Box plain =
          font_test::pixel_box(font_test::segments(*font, size, 30 + blanks, 40, "A"));
      EXPECT_NEAR(shifted.left, plain.left, 1);
      EXPECT_NEAR(shifted.right, plain.right, 1);
    }
  }
}

}  // namespace
