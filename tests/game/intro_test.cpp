// The title picture and the intro: the picture's pixels, the intro's skip rules
// between its stages, its final waits and its pace in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_dir.h"
#include "game_test.h"
#include "intro_underlines.h"
#include "platform/screen.h"

namespace {

using game_test::Watcher;
using platform::HeadlessHost;
using platform::Machine;
using platform::TextRecord;

// The machine's clock counts in nanoseconds, so a delay of 100 ms becomes 100 * 1e6 = 100,000,000
// on that clock.
constexpr double kMs = 1e6;

// Acts once, delay_ms after a text appears in the log for the nth time.
Watcher after_text(const HeadlessHost& host, std::string text, double delay_ms,
                   std::function<void(Machine&)> act, int nth = 1) {
  // The closure keeps its own progress between ticks: the next log entry to look at, the matches
  // so far and the moment to act. The host is held by reference, so it must outlive the watcher.
  return [&host, text = std::move(text), delay_ms, act = std::move(act), nth, seen = std::size_t{0},
          found = 0, due = std::int64_t{-1}, done = false](Machine& m) mutable {
    if (done) return;
    // The search goes on from where the last tick stopped and ends at the nth match, whose own
    // time stamp starts the delay. A text logged at 2 ms with a delay of 100 is thus due at 102
    // ms, however late the tick that notices it.
    for (; due < 0 && seen < host.texts.size(); ++seen)
      if (host.texts[seen].text == text && ++found == nth)
        due = host.texts[seen].at_ns + static_cast<std::int64_t>(delay_ms * kMs);
    // The act happens at the first wait of the clock at or after the due time, so it can come
    // slightly late; the tests allow 5 ms for this.
    if (due >= 0 && m.now() >= due) {
      act(m);
      done = true;
    }
  };
}

void press_key(Machine& m) { m.keys.push('q', 0x10); }
void press_button(Machine& m) { platform::input::button_down(m, platform::kLeftButton); }
void release_button(Machine& m) { platform::input::button_up(m, platform::kLeftButton); }

// Runs the intro alone on a headless host and keeps what it left behind: the time of return, the
// screen and whether a key was still waiting. A test first adds its watchers, then calls run() and
// then asks about the texts and pixels. The order of the members matters, because the host is
// built from dir's path and the watchers refer to the host.
struct Intro {
  testing_support::GameDir dir;
  HeadlessHost host;
  turtles::Turtles g;
  std::vector<Watcher> watchers;
  std::int64_t returned_ns = 0;
  bool key_waiting = false;
  std::vector<std::uint8_t> screen;

  Intro() : host(options(dir)) {}
  static HeadlessHost::Options options(const testing_support::GameDir& d) {
    HeadlessHost::Options o;
    o.dir = d.path();
    o.time_limit_ms = 120000;
    return o;
  }
  void run() {
    // The watchers are copied here, so one added after this call would not take part in the run.
    auto watch = game_test::watch(watchers);
    EXPECT_EQ(platform::run(host,
                            [this] {
                              // The results are taken inside the program's own body, right after
                              // the intro returns, so that the time is that of the return and not
                              // of the host's shutdown.
                              g.UVOD();
                              returned_ns = platform::machine().now();
                              key_waiting = platform::machine().keys.pressed();
                              screen = platform::machine().screen.pixels().data();
                            },
                            {.observer = &watch}),
              0);
  }
  // Text, place and colour must all agree. That tells a final form from a scroll step or an
  // erasure of the same words elsewhere or in another colour.
  int count(const std::string& text, int x, int y, int colour) const {
    return static_cast<int>(std::count_if(host.texts.begin(), host.texts.end(), [&](auto& t) {
      return t.text == text && t.x == x && t.y == y && t.colour == colour;
    }));
  }
  // Searches from the end of the log. The pointer leads into the log itself, so it can be compared
  // with the address of the last entry; it is null when the text was never drawn.
  const TextRecord* last(const std::string& text) const {
    for (auto it = host.texts.rbegin(); it != host.texts.rend(); ++it)
      if (it->text == text) return &*it;
    return nullptr;
  }
  // What the intro left standing: the final forms of the texts.
  bool studio() const { return count("ZORVEK WORKS ", 100, 90, 12) == 2; }
  bool present() const { return count("   present ", 100, 190, 2) == 1; }
  bool title() const { return count("    ZUVA ", 100, 290, 14) == 1; }
  bool credit() const { return count(turtles::kTitleCredit, 180, 400, 14) == 1; }
  // The pixels lie row by row, 640 to a row: (330, 380) is entry 380 * 640 + 330 = 243530. An
  // index outside the saved screen throws.
  int at(int x, int y) const { return screen.at(static_cast<std::size_t>(y * 640 + x)); }
};

// Each case runs a new intro, gives its input at set moments, then checks which texts reached
// their final form and when the intro returned. A stage that was skipped shows as a missing final
// text.
TEST(Intro, SkipRulesBetweenTheStages) {
  struct Case {
    const char* name;
    // After the nth drawing of a text, a delay, then an act.
    std::vector<std::tuple<const char*, int, double, void (*)(Machine&)>> acts;
    bool studio, present, title, credit;
    const char* returns_after;  // the last text before the return, or none: a key ended the wait
  };
  const char* const kCredit = turtles::kTitleCredit;
  // A scroll goes from x = 640 to x = 100, which is 541 places, each drawn and erased. So drawing
  // 2 * 541 + 1 of the studio's name is the first one after its scroll. A trailing space matters
  // too: "    ZUVA" is the scrolling title and "    ZUVA " the standing one. Where the last field
  // is null, the key must be the last act, since the time of return is measured against its delay.
  const std::vector<Case> cases{
      {"no input: a click at the end does not end it, a key does",
       {{kCredit, 1, 500, press_button},
        {kCredit, 1, 600, release_button},
        {kCredit, 1, 1500, press_key}},
       true,
       true,
       true,
       true,
       nullptr},
      {"a key in the first scroll: straight to the picture and back after the title scroll",
       {{"ZORVEK WORKS ", 1, 100, press_key}},
       false,
       false,
       false,
       false,
       "    ZUVA"},
      {"a key in the studio's underline",
       {{"ZORVEK WORKS ", 2 * 541 + 1, 100, press_key}},
       true,
       false,
       false,
       false,
       "    ZUVA"},
      {"a key in the underline of present",
       {{"   present ", 1, 100, press_key}},
       true,
       true,
       false,
       false,
       "    ZUVA"},
      {"the button held at a skip test, released in the title scroll",
       {{"ZORVEK WORKS ", 1, 100, press_button},
        {"    ZUVA", 1, 100, release_button},
        {kCredit, 1, 1000, press_key}},
       false,
       false,
       true,
       true,
       nullptr},
      {"a key in the title scroll",
       {{"    ZUVA", 1, 100, press_key}},
       true,
       true,
       false,
       false,
       "    ZUVA"},
      {"a key in the title's underline: back after the credit, no final wait",
       {{"    ZUVA ", 1, 100, press_key}},
       true,
       true,
       true,
       true,
       kCredit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Intro in;
    for (const auto& [text, nth, delay, act] : c.acts)
      in.watchers.push_back(after_text(in.host, text, delay, act, nth));
    in.run();
    EXPECT_EQ(in.studio(), c.studio);
    EXPECT_EQ(in.present(), c.present);
    EXPECT_EQ(in.title(), c.title);
    EXPECT_EQ(in.credit(), c.credit);
    EXPECT_TRUE(in.key_waiting);                              // nothing was taken from the buffer
    // Column 330 is the middle of the underline, which runs from 220 to 440 on row 380.
    EXPECT_EQ(in.at(330, 380) == platform::YELLOW, c.title);  // the title's underline
    if (c.returns_after) {
      const TextRecord* t = in.last(c.returns_after);
      ASSERT_NE(t, nullptr);
      // The addresses are compared, so the expected text must be the very last entry of the log
      // and not merely an equal one.
      EXPECT_EQ(&in.host.texts.back(), t);
      EXPECT_LT(in.returned_ns - t->at_ns, 5 * kMs);
    } else {
      const TextRecord* t = in.last(kCredit);
      // With the key due 1500 ms after the credit, the return must fall from 1500 up to 1505 ms
      // after it. Had the click at 500 ms ended the wait, the lower bound would fail.
      ASSERT_NE(t, nullptr);
      // The last act was the key: the intro ended on it, not before.
      EXPECT_GE(in.returned_ns - t->at_ns, std::get<2>(c.acts.back()) * kMs);
      EXPECT_LT(in.returned_ns - t->at_ns, (std::get<2>(c.acts.back()) + 5) * kMs);
    }
  }
}

TEST(Intro, PaceOfTheScrollsAndTheUnderlines) {
  Intro in;
  // The times at which the first and the last pixel of an underline were first seen; -1 means not
  // seen yet.
  struct Timed {
    game_test::Underline u;
    std::int64_t first = -1, last = -1;
  };
  std::vector<Timed> lines;
  for (const game_test::Underline& u : game_test::kIntroUnderlines) lines.push_back({u});
  in.watchers.push_back([&](Machine& m) {
    // The watcher already runs at waits that may come before the graphics screen is open, so
    // pixels are read only once it is.
    if (!m.screen.is_open()) return;
    for (auto& [u, first, last] : lines) {
      if (first < 0 && game_test::screen_at(m, u.from, u.y) == u.colour) first = m.now();
      if (last < 0 && game_test::screen_at(m, u.to, u.y) == u.colour) last = m.now();
    }
  });
  // Ends the final wait soon after the credit; without a key the intro would go on waiting.
  in.watchers.push_back(after_text(in.host, turtles::kTitleCredit, 10, press_key));
  in.run();
  for (const auto& [u, first, last] : lines) {
    SCOPED_TRACE(u.y);
    // 3 ms after each pixel; the last pixel comes 3 ms times the others later.
    const double ms = static_cast<double>(last - first) / kMs;
    // The first underline runs from 100 to 560, so its ends lie 460 pixels apart and must come
    // 1380 to 1385 ms apart. An underline that was never seen gives 0 ms and fails here.
    EXPECT_GE(ms, 3.0 * (u.to - u.from));
    EXPECT_LT(ms, 3.0 * (u.to - u.from) + 5);
  }
  for (const char* text : {"ZORVEK WORKS ", "   present", "    ZUVA"}) {
    SCOPED_TRACE(text);
    std::vector<const TextRecord*> steps;
    for (const auto& t : in.host.texts)
      if (t.text == text) steps.push_back(&t);
    // 541 places with a drawing and an erasure each make 1082 entries. The check must stop the
    // test, because entry 1081, the last erasure, is read below.
    ASSERT_GE(steps.size(), 1082u);
    EXPECT_EQ(steps.front()->x, 640);
    EXPECT_EQ(steps[1081]->x, 100);
    // Of the three texts only the title has its Z at index 4. It scrolls over the blue picture and
    // is erased in colour 1, the other two in 0.
    EXPECT_EQ(steps[1081]->colour, text[4] == 'Z' ? 1 : 0);  // erased in the background
    const double ms = static_cast<double>(steps[1081]->at_ns - steps.front()->at_ns) / kMs;
    // From the first drawing to the last erasure, 1.5 to 3 seconds for 541 places is roughly 2.8
    // to 5.5 ms a place.
    EXPECT_GE(ms, 1500);
    EXPECT_LE(ms, 3000);
  }
}

// Draws the title picture alone, without the intro, on a host of its own. It returns the pixels
// and hands back the drawing state through the references.
std::vector<std::uint8_t> title_picture(turtles::Turtles& g, int& colour, int& fill,
                                        int& fill_colour, int& font, int& size, int& bk) {
  testing_support::GameDir dir;
  HeadlessHost::Options o;
  o.dir = dir.path();
  HeadlessHost host(o);
  std::vector<std::uint8_t> pixels;
  platform::run(host, [&] {
    std::int16_t gd = 0, gm = 0;
    platform::INITGRAPH(gd, gm, "");
    // A background other than 0 is set beforehand, so that finding 0 afterwards shows that the
    // picture sets it itself.
    platform::SETBKCOLOR(5);
    g.LOD();
    const Machine& m = platform::machine();
    pixels = m.screen.pixels().data();
    colour = m.screen.color(), fill = m.screen.fill_pattern(), fill_colour = m.screen.fill_color(),
    font = m.screen.text_font(), size = m.screen.text_size(), bk = m.screen.bk_color();
  });
  return pixels;
}

TEST(TitlePicture, FigureBarsUnderlineAndWhatItLeavesSet) {
  turtles::Turtles g;
  int colour, fill, fill_colour, font, size, bk;
  const auto p = title_picture(g, colour, fill, fill_colour, font, size, bk);
  auto at = [&](int x, int y) { return int{p.at(static_cast<std::size_t>(y * 640 + x))}; };
  struct Point {
    int x, y, colour;
    const char* what;
  };
  // Many points come in pairs on both sides of an edge: the underline must be yellow at 220 and
  // 440 and blue at 219 and 441, which fixes its length exactly.
  const std::vector<Point> points{
      {5, 5, 1, "blue screen"},
      {635, 475, 1, "blue screen"},
      {70, 110, 7, "L1"},
      {590, 125, 7, "L1's tip"},
      {601, 125, 1, "right of L1"},
      {70, 290, 7, "L2"},
      {590, 275, 7, "L2's tip"},
      {150, 200, 2, "L3 between the bars"},
      {450, 200, 2, "L3 right of L4"},
      {480, 200, 7, "L3's outline"},
      {360, 200, 9, "L4"},
      {330, 200, 7, "L4's outline"},
      {420, 200, 9, "L4 near its tip"},
      {220, 380, 14, "underline start"},
      {440, 380, 14, "underline end"},
      {219, 380, 1, "left of the underline"},
      {441, 380, 1, "right of it"},
      {330, 381, 1, "below it"},
  };
  for (const Point& q : points) EXPECT_EQ(at(q.x, q.y), q.colour) << q.what;
  // The bars are stripes of grey on black, whole rows each, over the green.
  for (int top : {150, 220}) {
    int grey = 0, black = 0;
    for (int y = top; y <= top + 30; ++y) {
      const int row = at(120, y);
      EXPECT_TRUE(row == 7 || row == 0) << y;
      // The first pixel decides the row's colour and the other 160 must match it, so a stripe may
      // neither break off nor change within the bar.
      for (int x = 120; x <= 280; ++x) EXPECT_EQ(at(x, y), row) << x << "," << y;
      (row == 7 ? grey : black) += 1;
      EXPECT_NE(at(119, y), 0);
      EXPECT_NE(at(281, y), 0);
    }
    // Both colours must occur, or a bar filled with one colour would pass the checks above.
    EXPECT_GT(grey, 0);
    EXPECT_GT(black, 0);
  }
  // Yellow only in the title word, its underline and the credit.
  int yellow_title = 0, yellow_credit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (at(x, y) != 14) continue;
      // Row 290 is the top of the title word. Yellow down to row 380 counts as title and
      // underline, yellow below that as the credit.
      EXPECT_GE(y, 290) << x << "," << y;
      (y > 380 ? yellow_credit : yellow_title) += 1;
      if (y > 380) {
        EXPECT_GE(x, 180);
      }
    }
  // The underline alone has 440 - 220 + 1 = 221 pixels, so more than that means that letters were
  // drawn as well.
  EXPECT_GT(yellow_title, 221);
  EXPECT_GT(yellow_credit, 0);
  EXPECT_EQ(bk, 0);
  EXPECT_EQ(colour, 14);
  EXPECT_EQ(fill, platform::LINEFILL);
  EXPECT_EQ(fill_colour, 7);
  EXPECT_EQ(font, 8);
  EXPECT_EQ(size, 1);
}

// The title's scroll erases in blue, and where it passed over the figure that blue stays. The
// screen after the intro may therefore differ from the plain picture in blue pixels of rows 290 to
// 379, and must differ in at least one.
TEST(TitlePicture, AfterTheWholeIntroTheTitleWordLeftABlueTrail) {
  Intro in;
  in.watchers.push_back(after_text(in.host, turtles::kTitleCredit, 10, press_key));
  in.run();
  turtles::Turtles g;
  int colour, fill, fill_colour, font, size, bk;
  const auto lod = title_picture(g, colour, fill, fill_colour, font, size, bk);
  // The loop reads both screens with one index, so unequal sizes must end the test here.
  ASSERT_EQ(lod.size(), in.screen.size());
  int trail = 0;
  for (std::size_t i = 0; i < lod.size(); ++i) {
    if (lod[i] == in.screen[i]) continue;
    ++trail;
    EXPECT_EQ(in.screen[i], 1) << i % 640 << "," << i / 640;
    EXPECT_GE(i / 640, 290u);
    EXPECT_LT(i / 640, 380u);
  }
  EXPECT_GT(trail, 0);
}

}  // namespace
