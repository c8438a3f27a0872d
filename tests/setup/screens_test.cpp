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

// Where the pointer is parked while a picture is taken, and what it covers.
constexpr int kParkX = 0, kParkY = 0, kPointerReach = 40;

bool in_box_or_bevel(int x, int y, const Box& b) {
  return x >= b.x1 - 1 && x <= b.x2 + 1 && y >= b.y1 - 1 && y <= b.y2 + 1;
}

void expect_button(const Frame& f, const Box& b) {
  SCOPED_TRACE("box at top " + std::to_string(b.y1));
  const int t = b.y1, d = b.y2, l = b.x1, r = b.x2, m = b.middle().x;
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  const Probe probes[] = {
      // Top left: both light edges, three pixels thick.
      {l, t, kLightRed},
      {l - 1, t, kLightRed},
      {l, t - 1, kLightRed},
      {l + 1, t + 1, kLightRed},
      {l - 2, t, kLightBlue},
      {l, t - 2, kLightBlue},
      // Top right: the dark right edge over the light top one.
      {r, t, kBlack},
      {r + 1, t, kBlack},
      {r - 1, t + 1, kBlack},
      {r - 2, t + 1, kLightRed},
      {r, t - 1, kLightRed},
      {r + 1, t - 1, kLightBlue},
      // Bottom left: the dark bottom edge over the light left one.
      {l, d, kBlack},
      {l + 1, d - 1, kBlack},
      {l, d + 1, kBlack},
      {l - 1, d, kLightRed},
      {l - 1, d + 1, kLightBlue},
      {l - 1, d - 2, kLightRed},
      // Bottom right: both dark edges.
      {r, d, kBlack},
      {r + 1, d, kBlack},
      {r, d + 1, kBlack},
      {r + 1, d + 1, kLightBlue},
      {r + 2, d, kLightBlue},
      {r, d + 2, kLightBlue},
      // The middles of the left, right and bottom edges.
      {l - 1, (t + d) / 2, kLightRed},
      {l + 1, (t + d) / 2, kLightRed},
      {r - 1, (t + d) / 2, kBlack},
      {r + 1, (t + d) / 2, kBlack},
      {m, d - 1, kBlack},
      {m, d + 1, kBlack},
      {l + 5, t - 1, kLightRed},
      {l + 5, t + 1, kLightRed},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(f.pixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";

  // Inside: red, and the yellow label, and nothing else.
  long red = 0, yellow = 0, other = 0;
  for (int y = t + 2; y <= d - 2; ++y) {
    for (int x = l + 2; x <= r - 2; ++x) {
      const std::uint32_t c = f.pixel(x, y);
      red += c == kRed;
      yellow += c == kYellow;
      other += c != kRed && c != kYellow;
    }
  }
  EXPECT_GT(red, static_cast<long>(r - l - 5) * (d - t - 3) / 2);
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
  expect_screen(*shot, {game_tables::kSetupConfig, game_tables::kSetupQuit});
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
  expect_screen(
      *shot, {game_tables::kSetupCpu386, game_tables::kSetupCpu486, game_tables::kSetupCpuPentium});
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
  click(r.host, 2000, game_tables::kSetupCpuPentium);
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
