// Opening and closing the screen: INITGRAPH's results for every kind of driver
// file, the state it opens with, reopening, and drawing on a closed screen.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/video/driver_file.h"
#include "screen_fixture.h"

namespace graphics_test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// What one INITGRAPH attempt leaves behind: the exit code of the run, the returned result, both
// variables as INITGRAPH left them, and whether the screen was open just afterwards.
struct Opened {
  int code = 0;
  std::int16_t result = 0, driver = 0, mode = 0;
  bool open = false;
};

// INITGRAPH from a fresh program, then a look at the screen.
Opened try_open(HeadlessHost& host, std::string_view path = "", std::int16_t driver = DETECT) {
  // driver goes in as the request and comes back as the answer, so a caller can compare it with
  // the returned result. The screen is looked at inside the program, before run returns.
  Opened o;
  o.code = platform::run(host, [&] {
    o.driver = driver;
    o.result = INITGRAPH(o.driver, o.mode, path);
    o.open = machine().screen.is_open();
  });
  return o;
}

// The bytes of a good driver as a string, the form in which the cases below cut, extend and write
// them.
std::string real_driver() {
  const auto bytes = make_driver_file();
  return {bytes.begin(), bytes.end()};
}

// Fixed seed, fixed bytes: mt19937 gives the same sequence everywhere, so a failure can be
// repeated. Each character keeps the low eight bits of one draw.
std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// One way to find the driver's directory. prepare alters a new game directory before the host
// starts; as a plain function pointer it takes only lambdas without captures.
struct OpenCase {
  const char* what;
  bool display;
  void (*prepare)(const testing_support::GameDir&);
  std::int16_t expected;
};

const OpenCase kOpenCases[] = {
    {"the built driver", true, [](const testing_support::GameDir&) {}, GROK},
    {"no display", false, [](const testing_support::GameDir&) {}, GRNOTDETECTED},
    {"no driver file", true,
     [](const testing_support::GameDir& d) { fs::remove(d / "egavga.bgi"); }, GRFILENOTFOUND},
    {"a dangling link", true,
     [](const testing_support::GameDir& d) {
       // The old file has to go first, since a link cannot be created over an existing name. The
       // target is never made, so the name is present but leads nowhere and counts as missing.
       fs::remove(d / "egavga.bgi");
       fs::create_symlink(d / "nowhere.bgi", d / "egavga.bgi");
     },
     GRFILENOTFOUND},
    {"an empty file", true, [](const testing_support::GameDir& d) { d.write("egavga.bgi", ""); },
     GRINVALIDDRIVER},
    {"half a driver", true,
     [](const testing_support::GameDir& d) {
       const std::string full = real_driver();
       d.write("egavga.bgi", full.substr(0, full.size() / 2));
     },
     GRINVALIDDRIVER},
    {"all but the last byte", true,
     [](const testing_support::GameDir& d) {
       // The smallest possible truncation: even one missing byte must be noticed.
       const std::string full = real_driver();
       d.write("egavga.bgi", full.substr(0, full.size() - 1));
     },
     GRINVALIDDRIVER},
    {"garbage of a driver's length", true,
     [](const testing_support::GameDir& d) {
       // The length is that of a good driver, so the file has to be refused for its contents.
       d.write("egavga.bgi", noise(real_driver().size(), 1));
     },
     GRINVALIDDRIVER},
    {"a text file", true,
     [](const testing_support::GameDir& d) { d.write("egavga.bgi", "EGAVGA driver\r\n"); },
     GRINVALIDDRIVER},
    {"a directory", true,
     [](const testing_support::GameDir& d) {
       // Unlike a missing file, the name exists here, so the result is an invalid driver and not a
       // file not found.
       fs::remove(d / "egavga.bgi");
       fs::create_directory(d / "egavga.bgi");
     },
     GRINVALIDDRIVER},
    {"a file too large to load", true,
     [](const testing_support::GameDir& d) {
       // A good driver followed by kMaxDriverBytes zeros, which is over the limit by the driver's
       // own length. Its good beginning must not get it accepted, and the size decides the result.
       d.write("egavga.bgi", real_driver() + std::string(kMaxDriverBytes, '\0'));
     },
     GRNOLOADMEM},
};

using GraphicsOpen = ScreenTest;

// Every case gets its own directory and host, so the damage done by one cannot reach the next; the
// fixture's own pair stays out of it.
TEST_F(GraphicsOpen, ResultsForEveryKindOfDriverFile) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.what);
    testing_support::GameDir d;
    c.prepare(d);
    HeadlessHost h({.display = c.display, .dir = d.path()});
    const Opened o = try_open(h);
    // A failed INITGRAPH is an answer to the program and not a fatal error, so the program still
    // ends normally.
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.result, c.expected);
    EXPECT_EQ(o.open, c.expected == GROK);
    // The host must agree with the program: graphics opens there exactly when INITGRAPH succeeds.
    EXPECT_EQ(h.graphics_opened(), c.expected == GROK);
    if (c.expected == GROK) {
      EXPECT_EQ(o.driver, VGA);
      EXPECT_EQ(o.mode, VGAHI);
    } else {
      EXPECT_EQ(o.driver, c.expected) << "the result is left in the driver variable";
      EXPECT_TRUE(h.errors.empty());
    }
  }
}

// The file is there but cannot be read, which counts as invalid and not as missing. Permissions do
// not stop root, hence the skip.
TEST_F(GraphicsOpen, AnUnreadableDriverIsInvalid) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  fs::permissions(dir / "egavga.bgi", fs::perms::none);
  EXPECT_EQ(try_open(host).result, GRINVALIDDRIVER);
}

// Besides DETECT, the VGA number is accepted. The others are refused although a good driver file
// is present, and the refusal also replaces the number in the driver variable.
TEST_F(GraphicsOpen, DriverNumbers) {
  EXPECT_EQ(try_open(host, "", VGA).result, GROK);
  for (int other : {1, 3, 10, -1}) {
    const Opened o = try_open(host, "", static_cast<std::int16_t>(other));
    EXPECT_EQ(o.result, GRNOTDETECTED) << "driver " << other;
    EXPECT_EQ(o.driver, GRNOTDETECTED);
    EXPECT_FALSE(o.open);
  }
}

TEST_F(GraphicsOpen, ThePathNamesTheDriversDirectory) {
  fs::create_directory(dir / "drv");
  // Moved and not copied, so the current directory has no driver left and the empty path must fail
  // below.
  fs::rename(dir / "egavga.bgi", dir / "drv" / "egavga.bgi");
  EXPECT_EQ(try_open(host, "drv").result, GROK);
  EXPECT_EQ(try_open(host, "drv/").result, GROK);
  EXPECT_EQ(try_open(host, (dir / "drv").string()).result, GROK) << "an absolute path";
  EXPECT_EQ(try_open(host, "").result, GRFILENOTFOUND) << "the current directory";
  EXPECT_EQ(try_open(host, "elsewhere").result, GRFILENOTFOUND);
  EXPECT_EQ(try_open(host, "drv/egavga.bgi").result, GRFILENOTFOUND) << "a file is no directory";
}

// Each setting is moved off its default and the screen painted before a second open, with no
// CLOSEGRAPH between, so whatever INITGRAPH did not reset would show.
TEST_F(GraphicsOpen, OpensWithTheDefaultsAndAnEmptyScreenEveryTime) {
  const int code = run([] {
    ScreenTest::open();
    SETCOLOR(RED);
    SETBKCOLOR(BLUE);
    SETFILLSTYLE(LINEFILL, GREEN);
    SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
    SETTEXTSTYLE(8, HORIZDIR, 4);
    BAR(0, 0, 639, 479);
    ScreenTest::open();

    const GraphicsScreen& s = machine().screen;
    EXPECT_EQ(count(s.pixels(), 0), 640 * 480) << "cleared";
    EXPECT_EQ(s.color(), WHITE);
    EXPECT_EQ(s.bk_color(), BLACK);
    EXPECT_EQ(s.fill_pattern(), SOLIDFILL);
    EXPECT_EQ(s.fill_color(), WHITE);
    EXPECT_EQ(s.line_thickness(), NORMWIDTH);
    EXPECT_EQ(s.text_font(), DEFAULTFONT);
    EXPECT_EQ(s.text_size(), 1);

    // And they draw as they say.
    BAR(10, 10, 19, 19);
    LINE(100, 100, 120, 100);
    // Both corners belong to a bar, so 10 to 19 each way is 10 * 10 = 100 pixels; the line from
    // 100 to 120 adds 21, and the two do not touch. A line still thick would give more.
    EXPECT_EQ(count(s.pixels(), WHITE), 100 + 21);
  });
  EXPECT_EQ(code, 0);
  // Nothing was drawn at this point after the reopen, so it shows the background colour, which
  // would be blue had SETBKCOLOR survived.
  EXPECT_EQ(host.final_frame.pixel(300, 300), 0x000000u) << "background black again";
}

TEST_F(GraphicsOpen, ReopensAnyNumberOfTimes) {
  int opened = 0;
  const int code = run([&] {
    for (int i = 0; i < 200; ++i) {
      std::int16_t driver = DETECT, mode = 0;
      // Success alone is not enough: after an even pass the display belongs to the field, and the
      // next open has to take it back.
      if (INITGRAPH(driver, mode, "") == GROK && machine().monitor() == Monitor::graphics) ++opened;
      PUTPIXEL(i, 0, YELLOW);
      // Every other time the turtle field has taken the display meanwhile.
      if (i % 2 == 0) machine().set_monitor(Monitor::field);
    }
    // Only the pixel of the last pass, at x = 199, is left; without the clearing there would be
    // 200.
    EXPECT_EQ(count(machine().screen.pixels(), YELLOW), 1) << "each open clears";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(opened, 200);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(GraphicsOpen, AFailedReopenLeavesTheScreenClosed) {
  const int code = run([&] {
    ScreenTest::open();
    // The driver is gone only after a good open, so the failure below shows that INITGRAPH looks
    // for the file at each call.
    fs::remove(dir / "egavga.bgi");
    std::int16_t driver = DETECT, mode = 0;
    EXPECT_EQ(INITGRAPH(driver, mode, ""), GRFILENOTFOUND);
    EXPECT_FALSE(machine().screen.is_open());
    EXPECT_EQ(machine().monitor(), Monitor::text);
    // The failed reopen also gave up the earlier screen, so this call ends the program; it
    // accounts for the exit code 1 and the single error.
    BAR(0, 0, 1, 1);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(GraphicsOpen, CloseGoesBackToTextAndIsHarmlessWhenClosed) {
  EXPECT_EQ(run([] { CLOSEGRAPH(); }), 0);
  // Closing what was never open switches no monitor. The empty list also means that the entries
  // checked below come from the second run alone.
  EXPECT_TRUE(host.monitors.empty());
  const int code = run([] {
    ScreenTest::open();
    SETFILLSTYLE(SOLIDFILL, RED);
    BAR(0, 0, 639, 479);
    CLOSEGRAPH();
    // The second close must add nothing: the monitors seen are graphics and text, once each.
    CLOSEGRAPH();
    EXPECT_FALSE(machine().screen.is_open());
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.monitors, (std::vector{Monitor::graphics, Monitor::text}));
  EXPECT_EQ(host.final_frame.pixel(320, 240), 0x000000u) << "the text screen shows";
}

// A drawing call and the name that its error message must contain.
struct Service {
  const char* name;
  void (*call)();
};

const PointType kTriangle[] = {{0, 0}, {10, 0}, {0, 10}};

const Service kServices[] = {
    {"CLEARDEVICE", [] { CLEARDEVICE(); }},
    {"SETBKCOLOR", [] { SETBKCOLOR(BLUE); }},
    {"SETCOLOR", [] { SETCOLOR(RED); }},
    {"SETFILLSTYLE", [] { SETFILLSTYLE(SOLIDFILL, RED); }},
    {"BAR", [] { BAR(0, 0, 10, 10); }},
    {"LINE", [] { LINE(0, 0, 10, 10); }},
    {"SETLINESTYLE", [] { SETLINESTYLE(SOLIDLN, 0, THICKWIDTH); }},
    {"FILLPOLY", [] { FILLPOLY(3, kTriangle); }},
    {"PUTPIXEL", [] { PUTPIXEL(1, 1, RED); }},
    {"SETTEXTSTYLE", [] { SETTEXTSTYLE(8, HORIZDIR, 4); }},
    {"OUTTEXTXY", [] { OUTTEXTXY(0, 0, "Exit"); }},
};

// Each service is tried on a screen never opened and on one opened and closed again; both must end
// the program in the same way.
TEST_F(GraphicsOpen, DrawingOnAClosedScreenEndsTheProgram) {
  for (bool was_open : {false, true}) {
    for (const Service& s : kServices) {
      SCOPED_TRACE(testing::Message() << s.name << (was_open ? " after CLOSEGRAPH" : ""));
      // A new host for each call, so that exactly one error can be expected every time.
      HeadlessHost h({.dir = dir.path()});
      bool went_on = false;
      const int code = platform::run(h, [&] {
        if (was_open) {
          ScreenTest::open();
          CLOSEGRAPH();
        }
        s.call();
        // Reached only if the service returns, so false proves that the program ended inside the
        // call.
        went_on = true;
      });
      EXPECT_EQ(code, 1);
      EXPECT_FALSE(went_on);
      ASSERT_EQ(h.errors.size(), 1u);
      EXPECT_EQ(h.errors[0].find('\n'), std::string::npos) << "one line";
      EXPECT_NE(h.errors[0].find(s.name), std::string::npos) << h.errors[0];
      EXPECT_TRUE(h.console.empty());
    }
  }
}

}  // namespace
}  // namespace graphics_test
