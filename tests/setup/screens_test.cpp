// The drawing of both screens, looked at in the composed picture: the bevels
// at the corners where light and dark edges meet, the boxes' insides, the
// background, the logo, and the texts as drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "setup_run.h"

namespace setup_test {
namespace {

using platform::Frame;
using platform::Machine;

constexpr std::uint32_t kLightBlue = 0x5555FF, kRed = 0xAA0000, kLightRed = 0xFF5555,
                        kBlack = 0x000000, kYellow = 0xFFFF55;

struct Box {
  int top, bottom;
};

// Where the pointer is parked while a picture is taken, and what it covers.
constexpr int kParkX = 0, kParkY = 0, kPointerReach = 40;

bool in_box_or_bevel(int x, int y, const Box& b) {
  return x >= 249 && x <= 421 && y >= b.top - 1 && y <= b.bottom + 1;
}

void expect_button(const Frame& f, const Box& b) {
  SCOPED_TRACE("box at top " + std::to_string(b.top));
  const int t = b.top, d = b.bottom;
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  const Probe probes[] = {
      // Top left: both light edges, three pixels thick.
      {250, t, kLightRed},
      {249, t, kLightRed},
      {250, t - 1, kLightRed},
      {251, t + 1, kLightRed},
      {248, t, kLightBlue},
      {250, t - 2, kLightBlue},
      // Top right: the dark right edge over the light top one.
      {420, t, kBlack},
      {421, t, kBlack},
      {419, t + 1, kBlack},
      {418, t + 1, kLightRed},
      {420, t - 1, kLightRed},
      {421, t - 1, kLightBlue},
      // Bottom left: the dark bottom edge over the light left one.
      {250, d, kBlack},
      {251, d - 1, kBlack},
      {250, d + 1, kBlack},
      {249, d, kLightRed},
      {249, d + 1, kLightBlue},
      {249, d - 2, kLightRed},
      // Bottom right: both dark edges.
      {420, d, kBlack},
      {421, d, kBlack},
      {420, d + 1, kBlack},
      {421, d + 1, kLightBlue},
      {422, d, kLightBlue},
      {420, d + 2, kLightBlue},
      // The middles of the left, right and bottom edges.
      {249, (t + d) / 2, kLightRed},
      {251, (t + d) / 2, kLightRed},
      {419, (t + d) / 2, kBlack},
      {421, (t + d) / 2, kBlack},
      {335, d - 1, kBlack},
      {335, d + 1, kBlack},
      {255, t - 1, kLightRed},
      {255, t + 1, kLightRed},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(f.pixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";

  // Inside: red, and the yellow label, and nothing else.
  long red = 0, yellow = 0, other = 0;
  for (int y = t + 2; y <= d - 2; ++y) {
    for (int x = 252; x <= 418; ++x) {
      const std::uint32_t c = f.pixel(x, y);
      red += c == kRed;
      yellow += c == kYellow;
      other += c != kRed && c != kYellow;
    }
  }
  EXPECT_GT(red, 165L * (d - t - 3) / 2);
  EXPECT_GT(yellow, 100);
  EXPECT_EQ(other, 0);
}

// Everything outside the boxes, the logo's corner and the parked pointer is
// light blue; the logo is red on light blue and the pointer is visible.
void expect_screen(const Frame& f, const std::vector<Box>& boxes) {
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  long stray = 0, logo_red = 0, logo_other = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      bool boxed = false;
      for (const Box& b : boxes) boxed = boxed || in_box_or_bevel(x, y, b);
      const std::uint32_t c = f.pixel(x, y);
      if (x >= 600 && y >= 450) {
        logo_red += c == kRed;
        logo_other += c != kRed && c != kLightBlue;
      } else if (!boxed && (x > kParkX + kPointerReach || y > kParkY + kPointerReach)) {
        stray += c != kLightBlue;
      }
    }
  }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(logo_red, 20);
  EXPECT_EQ(logo_other, 0);
  for (const Box& b : boxes) expect_button(f, b);
}

// The picture on the screen at a time, with the pointer parked in a corner.
std::function<void(Machine&)> take(std::optional<Frame>& shot, bool& pointer_visible) {
  return [&shot, &pointer_visible](Machine& m) {
    m.mouse.move_to(kParkX, kParkY);
    pointer_visible = m.mouse.visible();
    shot = platform::picture::compose(m);
  };
}

TEST(SetupScreens, FirstScreen) {
  SetupRun r;
  std::optional<Frame> shot;
  bool pointer = false;
  r.host.at(500, take(shot, pointer)).key(600, 27);
  EXPECT_EQ(r.run(), 0);
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(pointer);
  expect_screen(*shot, {{200, 260}, {300, 360}});
}

TEST(SetupScreens, SecondScreen) {
  SetupRun r;
  std::optional<Frame> shot;
  bool pointer = false, pointer_while_drawing = true;
  click_config(r.host);
  // Clearing and filling the screen alone take some 150 ms.
  r.host.at(1040, [&](Machine& m) { pointer_while_drawing = m.mouse.visible(); });
  r.host.at(1500, take(shot, pointer)).key(1600, 27);
  EXPECT_EQ(r.run(), 0);
  ASSERT_TRUE(shot.has_value());
  EXPECT_FALSE(pointer_while_drawing);
  EXPECT_TRUE(pointer);
  expect_screen(*shot, {{100, 160}, {200, 260}, {300, 360}});
}

TEST(SetupScreens, TextsInOrderWithTheirFontsAndColours) {
  SetupRun r;
  click_config(r.host);
  r.host.key(2000, 27);
  EXPECT_EQ(r.run(), 0);
  struct Expected {
    int x, y;
    const char* text;
    int colour, font, size;
  };
  const Expected expected[] = {
      {600, 450, "ZW", 4, 1, 2},       {280, 200, "Config", 14, 8, 4},
      {280, 300, " Quit", 14, 8, 4},   {600, 450, "ZW", 4, 1, 2},
      {280, 100, " 386", 14, 8, 4},    {280, 200, " 486", 14, 8, 4},
      {260, 300, "Pentium", 14, 8, 4},
  };
  ASSERT_EQ(r.host.texts.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const platform::TextRecord& t = r.host.texts[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.text);
    EXPECT_EQ(t.text, e.text);
    EXPECT_EQ(t.x, e.x);
    EXPECT_EQ(t.y, e.y);
    EXPECT_EQ(t.colour, e.colour);
    EXPECT_EQ(t.font, e.font);
    EXPECT_EQ(t.size, e.size);
  }
}

// Without the stroked-font files the texts come in the 8x8 font and the
// program works as before.
TEST(SetupScreens, MissingFontFilesStopNothing) {
  SetupRun r;
  std::filesystem::remove(r.dir / "lcom.chr");
  std::filesystem::remove(r.dir / "trip.chr");
  click_config(r.host);
  r.host.click(2000, 335, 330);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.param(), "5");
  ASSERT_FALSE(r.host.texts.empty());
  for (const platform::TextRecord& t : r.host.texts) {
    EXPECT_EQ(t.font, 0) << t.text;
    EXPECT_EQ(t.size, 1) << t.text;
  }
}

}  // namespace
}  // namespace setup_test
