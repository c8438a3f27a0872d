// The scripted host: events arrive at their virtual times in script order,
// frames are captured at 60 Hz only when something changed, a run that outlives
// its script fails with a clear message, and frames can be written as PNG.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "png/png_file.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

using namespace platform;

HeadlessHost::Options in(const testing_support::GameDir& dir) {
  HeadlessHost::Options o;
  o.dir = dir.path();
  return o;
}

TEST(Headless, EventsArriveAtTheirTimesInScriptOrder) {
  HeadlessHost host;
  host.key(10, 'a').key(10, 'b').extended_key(5, 72).move(20, 700, -3).button_down(20, 2);
  std::vector<int> read;
  double key_seen_at = -1;
  const int code = run(host, [&] {
    while (!KEYPRESSED()) {
    }
    key_seen_at = host.elapsed_ms();
    for (int i = 0; i < 4; ++i) read.push_back(READKEY());
    DELAY(20);
    // Positions are clamped to the screen; the right button is not the left.
    EXPECT_EQ(mouse2::MOUX(), 639);
    EXPECT_EQ(mouse2::MOUY(), 0);
    EXPECT_FALSE(mouse2::LBPRESSED());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read, (std::vector<int>{0, 72, 'a', 'b'}));
  EXPECT_GE(key_seen_at, 5);
  EXPECT_LT(key_seen_at, 6.1);  // within about a millisecond of its time
}

TEST(Headless, ARunThatOutlivesItsScriptFailsClearly) {
  HeadlessHost::Options o;
  o.idle_limit_ms = 1000;
  HeadlessHost host(o);
  host.key(100, 'x');
  try {
    run(host, [] {
      for (;;) (void)KEYPRESSED();  // waits for a key that never comes
    });
    FAIL() << "the run should not end by itself";
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("script ran out at 100 ms"), std::string::npos)
        << e.what();
  }
}

TEST(Headless, FramesAreTakenAtSixtyHertzOnlyWhenSomethingChanged) {
  testing_support::GameDir dir;
  HeadlessHost host(in(dir));
  std::vector<std::int64_t> at;
  host.on_frame = [&](std::int64_t t, const Frame& f) {
    EXPECT_EQ(f.width, 640);
    at.push_back(t);
  };
  std::int64_t drawn_at = 0;
  run(host, [&] {
    std::int16_t gd = DETECT, gm = 0;
    INITGRAPH(gd, gm, "");
    DELAY(1000);  // one change, then a second of nothing
    drawn_at = machine().now();
    PUTPIXEL(1, 1, 4);
    DELAY(100);
  });
  ASSERT_EQ(at.size(), 2u);  // the opened screen, then the pixel
  EXPECT_GE(at[1], drawn_at);
  EXPECT_LE(at[1] - drawn_at, 1'000'000'000 / 60);
  EXPECT_EQ(host.final_frame.pixel(1, 1), 0xAA0000u);
}

TEST(Headless, AFrameWrittenAsPngReadsBackTheSame) {
  testing_support::GameDir dir;
  HeadlessHost host(in(dir));
  run(host, [] {
    std::int16_t gd = DETECT, gm = 0;
    INITGRAPH(gd, gm, "");
    SETFILLSTYLE(SOLIDFILL, YELLOW);
    BAR(10, 20, 30, 40);
  });
  const auto file = dir / "frame.png";
  ASSERT_TRUE(write_png_file(file, host.final_frame));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  EXPECT_EQ(rgb, host.final_frame.rgb);
  EXPECT_FALSE(write_png_file(dir / "no-such-folder" / "x.png", Frame{}));
}

}  // namespace
