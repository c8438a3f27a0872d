// What the graphics tests share: a game directory with the run-time files, a
// headless host on it, and a way to run a drawing and keep its pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/machine.h"
#include "game_dir.h"
#include "headless/headless_host.h"
#include "platform/screen.h"

namespace graphics_test {

class ScreenTest : public ::testing::Test {
 protected:
  testing_support::GameDir dir;
  platform::HeadlessHost host{{.dir = dir.path()}};

  // Runs a program on the host; its exit code.
  int run(const std::function<void()>& program) { return platform::run(host, program); }

  // Opens the screen, draws, and gives back the framebuffer as drawn.
  platform::Bitmap draw(const std::function<void()>& drawing) {
    std::optional<platform::Bitmap> shot;
    const int code = run([&] {
      open();
      drawing();
      shot = platform::machine().screen.pixels();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host.errors.empty());
    return shot.value_or(platform::Bitmap(640, 480));
  }

 public:
  // INITGRAPH from the current directory, which must succeed.
  static void open() {
    std::int16_t driver = platform::DETECT, mode = 0;
    ASSERT_EQ(platform::INITGRAPH(driver, mode, ""), platform::GROK);
  }
};

// How many pixels of a bitmap have this colour.
inline long count(const platform::Bitmap& b, int colour) {
  long n = 0;
  for (std::uint8_t p : b.data()) n += p == colour;
  return n;
}

}  // namespace graphics_test
