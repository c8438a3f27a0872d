// The built-in 8x8 font: one cell per character, side by side.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/video/font.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels draw(int x, int y, std::string_view text) {
  Pixels out;
  platform::draw_8x8_text(x, y, text, [&](int px, int py) {
    EXPECT_TRUE(out.insert({px, py}).second) << "pixel drawn twice: " << px << "," << py;
  });
  return out;
}

TEST(Font8x8, PrintableCharactersStayInTheirCell) {
  for (int c = '!'; c <= '~'; ++c) {
    SCOPED_TRACE(testing::Message() << "'" << char(c) << "'");
    const Pixels pixels = draw(100, 50, std::string(1, char(c)));
    EXPECT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) {
      EXPECT_TRUE(x >= 100 && x < 108 && y >= 50 && y < 58) << x << "," << y;
    }
  }
  EXPECT_TRUE(draw(100, 50, " ").empty());
  EXPECT_TRUE(draw(100, 50, "").empty());
}

TEST(Font8x8, CharactersFollowEachOtherEightApart) {
  Pixels expected;
  int x = 3;
  for (const char c : std::string_view("Hi, 1997!")) {
    expected.merge(draw(x, 7, std::string(1, c)));
    x += 8;
  }
  EXPECT_EQ(draw(3, 7, "Hi, 1997!"), expected);
}

// Glyphs look like their characters: marks where the character has them.
TEST(Font8x8, GlyphsHaveTheirShapes) {
  const auto rows = [](char c) {
    std::set<int> out;
    for (auto [x, y] : draw(0, 0, std::string(1, c))) out.insert(y);
    return out;
  };
  const auto columns = [](char c) {
    std::set<int> out;
    for (auto [x, y] : draw(0, 0, std::string(1, c))) out.insert(x);
    return out;
  };
  EXPECT_GE(*rows('_').begin(), 5);   // an underline at the bottom
  EXPECT_LE(*rows('^').rbegin(), 3);  // a caret at the top
  EXPECT_EQ(rows('-').size(), 1u);    // a dash: one row, several columns
  EXPECT_GE(columns('-').size(), 4u);
  EXPECT_EQ(columns('|').size(), 2u);  // a bar two pixels wide
  EXPECT_GE(rows('|').size(), 6u);
  // 'O' is as wide as it is tall and left-right symmetric.
  Pixels o = draw(0, 0, "O"), mirrored;
  int left = 8, right = -1;
  for (auto [x, y] : o) left = std::min(left, x), right = std::max(right, x);
  for (auto [x, y] : o) mirrored.insert({left + right - x, y});
  EXPECT_EQ(o, mirrored);
  EXPECT_EQ(rows('O').size(), static_cast<std::size_t>(right - left + 1));
}

}  // namespace
