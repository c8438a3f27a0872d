// The layers over the presented picture: the ghost at its pose beneath the
// player's turtle, the corner line and the message on their backing until they
// end, a frame for them though the program draws nothing, the changed parts
// covering their old and new places, and a run with them recording and
// replaying exactly what it would without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "core/video/font.h"
#include "game_dir.h"
#include "headless/headless_host.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "watch.h"

namespace {

using namespace platform;

constexpr std::int64_t kMs = 1'000'000;

// A display as a host keeps one: each presented frame's changed parts copied
// onto what it shows. Whatever the frame holds outside them, the display
// would never show.
class Display : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  Frame shown;
  std::vector<std::int64_t> presents;  // when, on the host's clock
  int uncovered = 0;                   // frames that changed outside their parts

  bool present(Machine&, const Picture& p) override {
    const Frame& f = p.frame;
    if (shown.width != f.width || shown.height != f.height)
      shown = {f.width, f.height, std::vector<std::uint8_t>(f.rgb.size())};
    for (const FrameRect& r : p.changed)
      for (int y = r.y; y < r.y + r.h; ++y) {
        const auto from = static_cast<std::ptrdiff_t>((y * f.width + r.x) * 3);
        std::copy(f.rgb.begin() + from, f.rgb.begin() + from + r.w * 3, shown.rgb.begin() + from);
      }
    uncovered += shown.rgb != f.rgb;
    presents.push_back(now_ns());
    return true;
  }
};

// A run on the display, its frames composed for an observer (as every host
// with a display has them); the frames the observer is given.
struct Session {
  testing_support::GameDir dir;
  Display host{HeadlessHost::Options{.dir = dir.path()}};
  testing_support::Watch watch;
  std::vector<Frame> observed;
  Session() {
    watch.frame = [this](std::int64_t, const Frame& f) { observed.push_back(f); };
  }
  int operator()(const std::function<void()>& program, record::Recorder* recorder = nullptr,
                 record::Replayer* replayer = nullptr) {
    return run(host, program, {.observer = &watch, .recorder = recorder, .replayer = replayer});
  }
};

void open_graphics() {
  std::int16_t driver = DETECT, mode = 0;
  ASSERT_EQ(INITGRAPH(driver, mode, ""), GROK);
}

std::int64_t now() { return machine().host.now_ns(); }

// The pixels where two pictures differ.
std::set<std::pair<int, int>> differing(const Frame& a, const Frame& b) {
  std::set<std::pair<int, int>> at;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) at.emplace(x, y);
  return at;
}

std::set<std::uint32_t> field_colours(const Machine& m) {
  std::set<std::uint32_t> colours;
  for (const Rgb c : m.field.palette())
    colours.insert((std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
  return colours;
}

struct GhostCase {
  const char* what;
  GhostPose pose;
};

TEST(Layers, TheGhostLiesAtItsPoseBeneathThePlayersTurtle) {
  constexpr std::int64_t u = TurtleField::kUnit;
  const GhostCase cases[] = {
      {"apart from the turtle", {40 * u, -30 * u, 0}},
      {"turned, up and left", {-100 * u + u / 2, 50 * u, 135}},
      {"on the turtle, across it", {2 * u, 1 * u, 270}},
      {"cut by the field's edge", {158 * u, 95 * u, 90}},
  };
  for (const GhostCase& c : cases) {
    Session r;
    Frame plain;
    std::set<std::pair<int, int>> ghost, under_turtle;
    std::set<std::uint32_t> palette;
    ASSERT_EQ(r([&] {
                GRAPHCOLORMODE();
                SHOWTURTLE();
                DELAY(50);
                Machine& m = machine();
                m.layers.set_ghost(c.pose);
                DELAY(50);
                plain = picture::compose(m);
                palette = field_colours(m);
                const TurtleShape shape = turtle_shape(c.pose.heading);
                const int col = TurtleField::column_of(c.pose.x);
                const int row = TurtleField::row_of(c.pose.y);
                for (int i = 0; i < shape.count; ++i) {
                  const int x = col + shape.points[static_cast<std::size_t>(i)].x;
                  const int y = row + shape.points[static_cast<std::size_t>(i)].y;
                  if (x < 0 || y < 0 || x >= TurtleField::kWidth || y >= TurtleField::kHeight)
                    continue;
                  (m.field.under_turtle(x, y) ? under_turtle : ghost).emplace(x, y);
                }
              }),
              0)
        << c.what;
    const Frame& shown = r.host.shown;
    ASSERT_EQ(shown.width, TurtleField::kWidth) << c.what;
    EXPECT_EQ(differing(shown, plain), ghost) << c.what << ": the ghost's pixels, and no others";
    EXPECT_GT(ghost.size(), 10u) << c.what;
    for (const auto& [x, y] : ghost)
      EXPECT_FALSE(palette.contains(shown.pixel(x, y)))
          << c.what << ": (" << x << ", " << y << ") in a colour of the field's";
    if (std::string(c.what).starts_with("on the turtle")) {
      EXPECT_GT(under_turtle.size(), 5u) << "the case lays no ghost over the turtle";
    }
    // The kept frame, which an observer, a recorder and a replay see, is the
    // picture without the ghost.
    ASSERT_FALSE(r.observed.empty());
    EXPECT_EQ(r.observed.back().rgb, plain.rgb) << c.what;
    EXPECT_EQ(r.host.uncovered, 0) << c.what;
  }
}

// The pixels of a text in the 8x8 font from (0, 0).
std::set<std::pair<int, int>> glyphs(std::string_view text) {
  std::set<std::pair<int, int>> at;
  draw_8x8_text(0, 0, text, [&](int x, int y) { at.emplace(x, y); });
  return at;
}

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
template <typename Points>
Box bounds(const Points& points) {
  Box b;
  for (const auto& [x, y] : points) {
    b.left = std::min(b.left, x);
    b.top = std::min(b.top, y);
    b.right = std::max(b.right, x);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

struct Channels {
  int r, g, b;
};
Channels channels(std::uint32_t c) {
  return {static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}

enum class Where { corner, message };
struct LineCase {
  const char* what;
  bool graphics;
  Where where;
  Tone tone;
  std::string text;
  // What the text's colour must be.
  std::function<bool(Channels)> reads;
};

// Shows the line on one monitor for 300 ms while the program only waits, and
// checks it as the display shows it at 200 ms, then gone from the first frame
// after its end.
TEST(Layers, LinesShowOnADarkBackingUntilTheyEnd) {
  const auto green = [](Channels c) { return c.g > 200 && c.r < 150 && c.b < 150; };
  const auto red = [](Channels c) { return c.r > 200 && c.g < 150 && c.b < 150; };
  const auto light = [](Channels c) { return c.r > 150 && c.g > 150; };
  const LineCase cases[] = {
      {"a gap ahead, on the field", false, Where::corner, Tone::ahead, "-0.42", green},
      {"a gap behind, on the field", false, Where::corner, Tone::behind, "+1.07", red},
      {"a plain corner line, on the screen", true, Where::corner, Tone::plain, "12.34", light},
      {"a message, on the field", false, Where::message, Tone::plain, "Cannot keep it", light},
      {"a message, on the screen", true, Where::message, Tone::plain, "Cannot keep it", light},
  };
  for (const LineCase& c : cases) {
    Session r;
    Frame plain, while_shown;
    std::int64_t until = 0;
    ASSERT_EQ(r([&] {
                if (c.graphics) {
                  open_graphics();
                  SETFILLSTYLE(1, 15);  // a white picture, for the backing to show on
                  BAR(0, 0, 639, 479);
                } else {
                  GRAPHCOLORMODE();
                  DRAW(0, 0, 319, 199, 3);
                }
                DELAY(100);
                Machine& m = machine();
                until = now() + 300 * kMs;
                if (c.where == Where::corner)
                  m.layers.show_corner(c.text, c.tone, until);
                else
                  m.layers.show_message(c.text, until);
                DELAY(200);
                plain = picture::compose(m);
                while_shown = r.host.shown;
                DELAY(300);
              }),
              0)
        << c.what;
    const auto lit = differing(while_shown, plain);
    ASSERT_FALSE(lit.empty()) << c.what << ": nothing shown";
    const Box box = bounds(lit);
    // Its place: the corner line in the top left corner, a message along the bottom.
    if (c.where == Where::corner) {
      EXPECT_TRUE(box.left == 0 && box.top == 0) << c.what;
    } else {
      EXPECT_TRUE(box.left == 0 && box.bottom == while_shown.height - 1) << c.what;
    }
    // Inside its box, a dark backing and the text's glyphs in one colour.
    std::set<std::pair<int, int>> text;
    std::set<std::uint32_t> text_colours;
    for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) {
        const Channels px = channels(while_shown.pixel(x, y));
        if (std::max({px.r, px.g, px.b}) < 0x40) continue;
        text.emplace(x, y);
        text_colours.insert(while_shown.pixel(x, y));
      }
    ASSERT_EQ(text_colours.size(), 1u) << c.what;
    EXPECT_TRUE(c.reads(channels(*text_colours.begin()))) << c.what << ": its colour";
    const auto expected = glyphs(c.text);
    const Box t = bounds(text), g = bounds(expected);
    std::set<std::pair<int, int>> moved;
    for (const auto& [x, y] : text) moved.emplace(x - t.left + g.left, y - t.top + g.top);
    EXPECT_EQ(moved, expected) << c.what << ": the text's glyphs";
    // Small: a line of the 8x8 font and a narrow margin.
    EXPECT_LE(box.bottom - box.top + 1, 8 + 6) << c.what;
    EXPECT_LE(box.right - box.left + 1, 8 * static_cast<int>(c.text.size()) + 6) << c.what;
    // Gone from the first frame after its end, though the program drew nothing.
    EXPECT_EQ(r.host.shown.rgb, plain.rgb) << c.what << ": still shown at the end";
    const auto after = std::find_if(r.host.presents.begin(), r.host.presents.end(),
                                    [&](std::int64_t at) { return at >= until; });
    ASSERT_NE(after, r.host.presents.end()) << c.what << ": no frame after its end";
    EXPECT_LE(*after - until, r.host.frame_period_ns + 8 * kMs) << c.what;
    EXPECT_EQ(r.host.uncovered, 0) << c.what;
  }
}

TEST(Layers, ALongMessageIsWrappedToThePicture) {
  Session r;
  const std::string line =
      "Cannot keep the recording in /home/someone/.local/share/turtles/recordings: Read-only "
      "file system";
  Frame plain;
  ASSERT_EQ(r([&] {
              GRAPHCOLORMODE();
              DELAY(50);
              machine().layers.show_message(line, now() + 1000 * kMs);
              DELAY(50);
              plain = picture::compose(machine());
            }),
            0);
  const Box box = bounds(differing(r.host.shown, plain));
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, TurtleField::kHeight - 1);
  EXPECT_LE(box.right, TurtleField::kWidth - 1);
  // 98 characters of 8 pixels on a picture 320 wide: in lines of at most 39.
  EXPECT_GE(box.bottom - box.top + 1, 3 * 8) << "fewer lines than the message needs";
  EXPECT_LT(box.bottom - box.top + 1, 5 * 10);
}

// A moving scene, with a ghost that circles the field by refresh, a corner
// line and a message that come and end, and keys from the script.
void scene(bool layers) {
  GRAPHCOLORMODE();
  SHOWTURTLE();
  TURTLEDELAY(5);
  Machine& m = machine();
  if (layers) {
    m.layers.refresh = [](Machine& on) {
      const auto t = static_cast<int>(on.now() / (10 * kMs));
      on.layers.set_ghost(GhostPose{(t % 200 - 100) * TurtleField::kUnit,
                                    (t % 120 - 60) * TurtleField::kUnit, (t * 7) % 360});
    };
  }
  for (int step = 0; step < 120; ++step) {
    if (layers && step % 40 == 10) m.layers.show_message("Cannot keep it", now() + 150 * kMs);
    if (layers && step % 30 == 5) m.layers.show_corner("-0.42", Tone::behind, now() + 90 * kMs);
    while (KEYPRESSED()) TURNRIGHT(READKEY() == 'r' ? 30 : -30);
    FORWD(2);
    if (step % 25 == 0) DELAY(120);  // a pause while the layers change
  }
  // A wait for the last key, the ghost still moving.
  while (!KEYPRESSED()) {
  }
  if (layers) {
    m.layers.refresh = nullptr;
    m.layers.set_ghost(std::nullopt);
  }
  DELAY(100);
}

void script(Display& host) {
  for (int i = 0; i < 12; ++i) host.key(37.0 * i + 3, i % 3 == 0 ? 'l' : 'r');
  host.key(3200, ' ');
}

TEST(Layers, ARunWithLayersRecordsWhatItWouldWithout) {
  record::Recording without, with;
  for (const bool layers : {false, true}) {
    Session r;
    script(r.host);
    record::Recorder recorder("layers_test", "test");
    ASSERT_EQ(r([&] { scene(layers); }, &recorder), 0);
    (layers ? with : without) = recorder.recording();
    EXPECT_EQ(r.host.uncovered, 0) << "layers " << layers;
  }
  EXPECT_GT(without.digest.frames, 30u);
  const auto said = [](const record::Recording& rec) {
    std::string text;
    for (const record::Event& e : rec.events)
      text += std::to_string(e.call) + " " + std::to_string(static_cast<int>(e.kind)) + " " +
              std::to_string(e.a) + " " + std::to_string(e.b) + "\n";
    return text;
  };
  EXPECT_EQ(said(with), said(without));
  EXPECT_EQ(with.digest, without.digest);
  EXPECT_EQ(with, without);

  // Replayed with the layers, it matches its digest and shows them.
  Session r;
  record::Replayer replayer(with);
  std::vector<std::string> apart;
  replayer.on_desync = [&](const std::string& line) { apart.push_back(line); };
  int ghost_frames = 0;
  Frame plain;
  r.watch.frame = [&](std::int64_t, const Frame& f) {
    ghost_frames += r.host.shown.rgb != f.rgb;
    plain = f;
  };
  ASSERT_EQ(r([&] { scene(true); }, nullptr, &replayer), 0);
  EXPECT_TRUE(apart.empty()) << apart.front();
  EXPECT_TRUE(replayer.matched());
  EXPECT_GT(ghost_frames, 20);
  EXPECT_EQ(r.host.uncovered, 0);
  EXPECT_EQ(r.host.shown.rgb, plain.rgb) << "the ghost hidden at the end";
}

TEST(Layers, AMessageShowsOverTheKeptTextScreenUntilItEnds) {
  Session r;
  r.host.settings.keep_text_screen = true;
  std::int64_t until = 0;
  Frame with_message;
  r.host.at(1000, [&](Machine&) { with_message = r.host.shown; });
  ASSERT_EQ(r([&] {
              WRITELN("The end");
              until = now() + 2000 * kMs;
              machine().layers.show_message("Cannot keep it", until);
            }),
            0);
  // The text screen is kept until a key, a click or a while has passed.
  const Frame plain = r.host.final_frame;
  ASSERT_EQ(plain.height, kTextFrameHeight);
  const Box box = bounds(differing(with_message, plain));
  EXPECT_TRUE(box.left == 0 && box.bottom == kTextFrameHeight - 1) << "no message while kept";
  EXPECT_EQ(r.host.shown.rgb, plain.rgb) << "the message outlived its end";
  EXPECT_TRUE(std::any_of(r.host.presents.begin(), r.host.presents.end(),
                          [&](std::int64_t t) { return t >= until; }));
  EXPECT_EQ(r.host.uncovered, 0);
}

}  // namespace
