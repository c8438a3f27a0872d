// What the screen's services cost on the machine's clock, in the headless host
// where the clock runs exactly as charged.
#include "platform/clock.h"

#include "core/time/costs.h"
#include "screen_fixture.h"

namespace graphics_test {
namespace {

using namespace platform;

using GraphicsClock = ScreenTest;

// Emulated nanoseconds the calls take, measured from after an open.
std::int64_t elapsed(HeadlessHost& host, const std::function<void()>& calls) {
  // Stays -1 if the program ends before the second clock reading, so a cut-short run cannot pass
  // for a cost of zero.
  std::int64_t took = -1;
  const int code = platform::run(host, [&] {
    ScreenTest::open();
    // Read after the open, so the cost of setting the mode stays out of the result.
    const std::int64_t start = machine().now();
    calls();
    took = machine().now() - start;
  });
  EXPECT_EQ(code, 0);
  return took;
}

TEST_F(GraphicsClock, PausesAddUpExactly) {
  // 461 pauses of 3 ms make 1383 ms; the comparison is exact, so a rounding error in each pause
  // would add up and show.
  EXPECT_EQ(elapsed(host,
                    [] {
                      for (int i = 0; i < 461; ++i) DELAY(3);
                    }),
            1383 * cost::kMilli);
}

TEST_F(GraphicsClock, PausesAndPixelsAddUpExactly) {
  // x runs from 0 to 460, so all 461 pixels land on the screen and each is charged one call and
  // one pixel.
  EXPECT_EQ(elapsed(host,
                    [] {
                      for (int i = 0; i < 461; ++i) {
                        DELAY(3);
                        PUTPIXEL(i, 10, YELLOW);
                      }
                    }),
            1383 * cost::kMilli + 461 * (cost::kServiceCall + cost::kPixel));
}

TEST_F(GraphicsClock, EachServiceCostsItsCallAndThePixelsItWrites) {
  const PointType square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  struct Case {
    const char* what;
    std::function<void()> calls;
    std::int64_t cost;
  };
  // A call is charged even when it writes nothing, and pixels count after clipping: the clipped
  // bar keeps columns 630 to 639 and rows 470 to 479, 100 pixels. The thick line makes two calls
  // and writes rows 4, 5 and 6, 300 pixels. A pixel written twice is paid for twice, as the
  // polygon's edges show.
  const Case cases[] = {
      {"a pixel off the screen", [] { PUTPIXEL(-1, 0, RED); }, cost::kServiceCall},
      {"a setting", [] { SETCOLOR(RED); }, cost::kServiceCall},
      {"a bar", [] { BAR(0, 0, 9, 19); }, cost::kServiceCall + 200 * cost::kPixel},
      {"a clipped bar", [] { BAR(630, 470, 700, 500); }, cost::kServiceCall + 100 * cost::kPixel},
      {"a line", [] { LINE(0, 0, 99, 0); }, cost::kServiceCall + 100 * cost::kPixel},
      {"a thick line",
       [] {
         SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
         LINE(0, 5, 99, 5);
       },
       2 * cost::kServiceCall + 300 * cost::kPixel},
      {"clearing", [] { CLEARDEVICE(); }, cost::kServiceCall + 640 * 480 * cost::kPixel},
      // Fill 10 rows of 11, the 4 edges of 11 pixels again, then the outline over them.
      {"a polygon", [&] { FILLPOLY(4, square); },
       cost::kServiceCall + (110 + 2 * 44) * cost::kPixel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elapsed(host, c.calls), c.cost) << c.what;
  }
}

TEST_F(GraphicsClock, OpeningSetsTheMode) {
  std::int64_t took = -1;
  // Here the clock is read before the open, the reverse of elapsed(), because the open itself is
  // what is measured.
  run([&] {
    const std::int64_t start = machine().now();
    ScreenTest::open();
    took = machine().now() - start;
  });
  EXPECT_EQ(took, cost::kServiceCall + cost::kModeSet);
}

}  // namespace
}  // namespace graphics_test
