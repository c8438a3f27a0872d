// The scripted host: events arrive at their virtual times in script order,
// frames are captured at 60 Hz only when something changed, a run that outlives
// its script fails with a clear message, and frames can be written as PNG.
#include "headless/headless_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "png/png_file.h"
#include "watch.h"

namespace {

using namespace platform;

HeadlessHost::Options in(const testing_support::GameDir& dir) {
  HeadlessHost::Options o;
  o.dir = dir.path();
  return o;
}

// A run whose frames are watched, by no one in particular: the host composes them.
Run frames_wanted() {
  static testing_support::Watch watch;
  watch.frame = [](std::int64_t, const Frame&) {};
  return {.observer = &watch};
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
  testing_support::Watch watch;
  watch.frame = [&](std::int64_t t, const Frame& f) {
    EXPECT_EQ(f.width, 640);
    at.push_back(t);
  };
  std::int64_t drawn_at = 0;
  run(host,
      [&] {
        std::int16_t gd = DETECT, gm = 0;
        INITGRAPH(gd, gm, "");
        DELAY(1000);  // one change, then a second of nothing
        drawn_at = machine().now();
        PUTPIXEL(1, 1, 4);
        DELAY(100);
      },
      {.observer = &watch});
  ASSERT_EQ(at.size(), 2u);  // the opened screen, then the pixel
  EXPECT_GE(at[1], drawn_at);
  EXPECT_LE(at[1] - drawn_at, 1'000'000'000 / 60);
  EXPECT_EQ(host.final_frame.pixel(1, 1), 0xAA0000u);
}

// The run's observer sees what the host sees of it (its frames, its texts, its
// end), the host still keeps its own results, and the run's end is told once,
// after the observer's, with the exit code, however the program ended.
TEST(Headless, TheRunsObserverAndEndSeeTheRunBesideTheHost) {
  struct Ending {
    const char* what;
    std::function<void()> end;
    int code;
  };
  const Ending kEndings[] = {
      {"returning", [] {}, 0},
      {"exit_program(3)", [] { exit_program(3); }, 3},
      {"drawing on a closed screen",
       [] {
         CLOSEGRAPH();
         PUTPIXEL(1, 1, 1);
       },
       1},
  };
  struct Seen : Observer {
    std::vector<std::int64_t> frames;
    std::vector<std::string> texts;
    std::vector<int> exits;
    void on_frame(Machine&, std::int64_t at_ns, const Frame&) override { frames.push_back(at_ns); }
    void on_text(const TextRecord& t) override { texts.push_back(t.text); }
    void on_exit(Machine&, int code) override { exits.push_back(code); }
    bool watches_frames() const override { return true; }
  };
  testing_support::GameDir dir;
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.what);
    HeadlessHost host(in(dir));
    Seen seen;
    std::vector<int> ends;
    std::int64_t ended_at = -1;
    const int code = run(host,
                         [&] {
                           std::int16_t gd = DETECT, gm = 0;
                           INITGRAPH(gd, gm, "");
                           OUTTEXTXY(10, 10, "seen");
                           DELAY(100);
                           ending.end();
                         },
                         {.observer = &seen, .on_end = [&](Machine& m, int c) {
                            EXPECT_EQ(seen.exits.size(), 1u) << "the observer is told first";
                            ends.push_back(c);
                            ended_at = emulated_ns(m);
                          }});
    EXPECT_EQ(code, ending.code);
    EXPECT_EQ(ends, std::vector<int>{ending.code});
    EXPECT_EQ(seen.exits, std::vector<int>{ending.code});
    EXPECT_EQ(ended_at - VirtualClock::kStart, host.end_ns);
    EXPECT_FALSE(seen.frames.empty());
    EXPECT_EQ(seen.texts, std::vector<std::string>{"seen"});
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0].text, "seen");
    EXPECT_TRUE(host.graphics_opened());
  }
}

// An observer that acts at every wait drives the run: the program polls on for
// it, and its script's end does not end the run; a watcher that only looks
// leaves the script's end to fail it.
TEST(Headless, AnObserverThatActsAtEveryWaitDrivesTheRun) {
  struct Case {
    const char* what;
    bool acts;
  };
  for (const Case c : {Case{"acting", true}, Case{"looking", false}}) {
    SCOPED_TRACE(c.what);
    HeadlessHost::Options o;
    o.idle_limit_ms = 1000;
    HeadlessHost host(o);
    testing_support::Watch watch;
    int waits = 0;
    if (c.acts) {
      watch.tick = [&](Machine& m) {
        if (++waits == 3000) input::key(m, 'k', 0x25);  // past the script's idle limit
      };
    } else {
      watch.frame = [](std::int64_t, const Frame&) {};
    }
    int key = 0;
    try {
      run(host,
          [&] {
            while (!KEYPRESSED()) {
            }
            key = READKEY();
          },
          {.observer = &watch});
    } catch (const ScriptExhausted&) {
      key = -1;
    }
    EXPECT_EQ(key, c.acts ? 'k' : -1);
    if (c.acts) {
      EXPECT_GT(host.elapsed_ms(), 1000);
    }
  }
}

// A program that changes the picture before every look still gets at most one
// frame a frame period, and one every period while it keeps changing it.
TEST(Headless, APictureChangedAtEveryLookIsPresentedOnceAFramePeriod) {
  struct Drawing {
    const char* what;
    std::function<void(int)> step;
  };
  const Drawing kDrawings[] = {
      {"a pixel, then a pause of 1 ms",
       [](int i) {
         PUTPIXEL(i % 640, 1, i % 15 + 1);
         DELAY(1);
       }},
      {"a pixel, then a pause of 10 ms",
       [](int i) {
         PUTPIXEL(i % 640, 2, i % 15 + 1);
         DELAY(10);
       }},
      {"a line, then a pause of 40 ms",
       [](int i) {
         SETCOLOR(static_cast<std::int16_t>(i % 15 + 1));
         LINE(0, 3, 639, 3);
         DELAY(40);
       }},
      {"pixels with no pause", [](int i) { PUTPIXEL(i % 640, 4, i % 15 + 1); }},
  };
  const std::int64_t kPeriods[] = {1'000'000'000 / 60, 1'000'000'000 / 30, 1'000'000'000 / 75};
  testing_support::GameDir dir;
  for (const std::int64_t period : kPeriods) {
    for (const Drawing& drawing : kDrawings) {
      SCOPED_TRACE(std::string(drawing.what) + ", a frame every " + std::to_string(period) + " ns");
      HeadlessHost host(in(dir));
      host.frame_period_ns = period;
      std::vector<std::int64_t> at;
      bool running = true;  // the program's last picture goes out when it ends, due or not
      testing_support::Watch watch;
      watch.frame = [&](std::int64_t t, const Frame&) {
        if (running) at.push_back(t);
      };
      run(host,
          [&] {
            std::int16_t gd = DETECT, gm = 0;
            INITGRAPH(gd, gm, "");
            for (int i = 0; host.elapsed_ms() < 1000; ++i) drawing.step(i);
            running = false;
          },
          {.observer = &watch});
      ASSERT_GE(at.size(), 2u);
      std::vector<std::int64_t> gaps(at.size());
      std::adjacent_difference(at.begin(), at.end(), gaps.begin());
      const auto [shortest, longest] = std::minmax_element(gaps.begin() + 1, gaps.end());
      EXPECT_GE(*shortest, period);
      // The first look once a frame is due shows the change (a pause of
      // 40 ms shows it as the pause begins).
      EXPECT_LE(*longest, std::max<std::int64_t>(period, 40'000'000) + 8'000'000);
    }
  }
}

// A display that takes no frame until the test lets it, as a page that is not
// ready to paint; every offer is logged.
class RefusingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  bool ready = false;
  struct Offer {
    double at_ms;
    bool taken;
    bool whole;
    std::uint32_t probe;  // the pixel at (5, 5)
  };
  std::vector<Offer> offers;
  bool present(Machine&, const Picture& p) override {
    const FrameRect all{0, 0, p.frame.width, p.frame.height};
    const bool whole = p.changed.size() == 1 && p.changed[0] == all;
    offers.push_back({elapsed_ms(), ready || p.last, whole, p.frame.pixel(5, 5)});
    return ready || p.last;
  }
};

// A refused frame is not offered again at every look: the host wakes (input
// ends its sleep) when it may take one, and the frame then goes with what was
// drawn while it was refused (here the opened screen, whole). The next one goes
// as its damage alone.
TEST(Headless, ARefusedFrameIsOfferedAgainWhenTheHostWakes) {
  struct Meanwhile {
    const char* what;
    std::function<void()> act;  // what the program does, over and over, from 100 ms
  };
  const Meanwhile kMeanwhile[] = {
      {"pausing", [] { DELAY(10); }},
      {"polling the mouse", [] { (void)mouse2::MOUX(); }},
      {"drawing elsewhere", [] { PUTPIXEL(600, 400, 2); }},
  };
  testing_support::GameDir dir;
  for (const Meanwhile& meanwhile : kMeanwhile) {
    SCOPED_TRACE(meanwhile.what);
    RefusingHost host(in(dir));
    host.at(150, [&](Machine&) { host.ready = true; });
    std::size_t refused = 0;
    run(
        host,
        [&] {
          std::int16_t gd = DETECT, gm = 0;
          INITGRAPH(gd, gm, "");
          (void)mouse2::MOUSEISPRESENT();
          DELAY(100);
          refused = host.offers.size();
          PUTPIXEL(5, 5, RED);
          while (host.elapsed_ms() < 200) meanwhile.act();
          PUTPIXEL(300, 300, RED);
          DELAY(100);
        },
        frames_wanted());
    ASSERT_EQ(refused, 1u);  // the opened screen, offered once
    EXPECT_FALSE(host.offers[0].taken);
    ASSERT_GE(host.offers.size(), 3u);
    // Nothing more until the host woke at 150 ms; then at once, whole.
    const RefusingHost::Offer& again = host.offers[1];
    EXPECT_NEAR(again.at_ms, 150, 0.1);
    EXPECT_TRUE(again.taken);
    EXPECT_TRUE(again.whole);
    EXPECT_EQ(again.probe, 0xAA0000u);
    // The next goes as what changed alone.
    const RefusingHost::Offer& next = host.offers[2];
    EXPECT_TRUE(next.taken);
    EXPECT_FALSE(next.whole);
  }
}

// A host that takes only some of the frames, and shows each it takes by
// copying its changed rectangles alone: what it shows is the frame, every
// time, though the rectangles of a frame it took after a refusal cover only
// what changed since the last frame it took, never the whole frame.
TEST(Headless, FramesAfterARefusalCarryWhatTheRefusedOnesChanged) {
  struct CopyingHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    bool ready = true;
    Frame shown;
    int taken = 0, whole = 0, wrong = 0, refused = 0;
    bool present(Machine&, const Picture& p) override {
      if (!ready && !p.last) return ++refused, false;
      if (shown.width != p.frame.width || shown.height != p.frame.height) shown = p.frame;
      for (const FrameRect& r : p.changed)
        for (int y = r.y; y < r.y + r.h; ++y)
          std::copy_n(&p.frame.rgb[static_cast<std::size_t>((y * p.frame.width + r.x) * 3)],
                      r.w * 3, &shown.rgb[static_cast<std::size_t>((y * shown.width + r.x) * 3)]);
      ++taken;
      const FrameRect all{0, 0, p.frame.width, p.frame.height};
      if (p.changed.size() == 1 && p.changed[0] == all) ++whole;
      if (shown.rgb != p.frame.rgb) ++wrong;
      return true;
    }
  };
  testing_support::GameDir dir;
  CopyingHost host(in(dir));
  // From 100 ms the host refuses every other while, as a page between its
  // animation frames.
  for (int t = 100; t < 1000; t += 25)
    host.at(t, [&host, t](Machine&) { host.ready = (t / 25) % 2 == 0; });
  run(
      host,
      [] {
        std::int16_t gd = DETECT, gm = 0;
        INITGRAPH(gd, gm, "");
        DELAY(100);
        for (int i = 0; i < 120; ++i) {
          PUTPIXEL(5 + (i * 37) % 630, 5 + (i * 53) % 470, 1 + i % 15);
          DELAY(7);
        }
      },
      frames_wanted());
  EXPECT_GT(host.refused, 10);
  EXPECT_GT(host.taken, 10);
  EXPECT_EQ(host.wrong, 0);
  EXPECT_EQ(host.whole, 1);  // the opened screen alone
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
