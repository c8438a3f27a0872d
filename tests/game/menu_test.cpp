// The main menu: which pointer positions work which button, the wrap-arounds,
// the drawing of the buttons and values, and the Info preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_dir.h"
#include "game_tables.h"
#include "game_test.h"
#include "platform/screen.h"

namespace {

using game_test::Spot;
using game_test::Watcher;
using platform::HeadlessHost;
using platform::Machine;
using platform::Monitor;

// Where a player clicks a button: its middle.
constexpr Spot middle(const game_tables::Box& b) { return {b.middle().x, b.middle().y}; }
constexpr Spot kExit = middle(game_tables::kMenuExit), kInfo = middle(game_tables::kMenuInfo),
               kPlay = middle(game_tables::kMenuPlay), kTrackUp = middle(game_tables::kMenuTrackUp),
               kLapsUp = middle(game_tables::kMenuLapsUp);

// Runs the menu loop alone on a headless host. A test sets the values in g, lines up clicks or
// other watchers, calls run() and then reads the values, the number of passes and the changes of
// the monitor. The order of the members matters, because the host is built from dir's path.
struct Menu {
  testing_support::GameDir dir;
  HeadlessHost host;
  turtles::Turtles g;
  std::vector<Watcher> watchers;
  std::vector<std::pair<double, Monitor>> monitor_changes;  // (ms, mode)
  bool key_waiting = false;

  Menu() : host(options(dir)) {}
  static HeadlessHost::Options options(const testing_support::GameDir& d) {
    HeadlessHost::Options o;
    o.dir = d.path();
    o.time_limit_ms = 10 * 60 * 1000;
    return o;
  }
  // One point is used up for each drawing of the menu, so the list is also the order of the
  // passes. It should end with something that leaves the loop, as a rule the Exit button.
  // Returning the object lets run() follow directly.
  Menu& clicks(std::vector<Spot> points) {
    watchers.push_back(game_test::click_menu(host, std::move(points)));
    return *this;
  }
  void run() {
    // An entry is added only when the mode differs from the last one, so the list holds changes
    // and not ticks. Its time is that of the wait at which the change was noticed.
    watchers.push_back([this](Machine& m) {
      if (monitor_changes.empty() || monitor_changes.back().second != m.monitor())
        monitor_changes.emplace_back(host.elapsed_ms(), m.monitor());
    });
    auto watch = game_test::watch(watchers);
    EXPECT_EQ(platform::run(host,
                            [this] {
                              g.GD = 0;
                              // The loop is called directly here, so graphics must be opened
                              // first.
                              platform::INITGRAPH(g.GD, g.GM, "");
                              g.menu_loop();
                              key_waiting = platform::machine().keys.pressed();
                            },
                            {.observer = &watch}),
              0);
  }
  // Each drawing of the menu writes the Exit text once, so counting that text counts the drawings.
  int passes() const {
    int n = 0;
    for (const auto& t : host.texts) n += t.text == "      Exit ";
    return n;
  }
  // When the monitor first showed a mode after the given time.
  double shown_after(Monitor mode, double from_ms = 0) const {
    // Only a change at or after the given time counts, not a mode that was already showing then.
    // The result is -1 when no such change came.
    for (const auto& [ms, m] : monitor_changes)
      if (m == mode && ms >= from_ms) return ms;
    return -1;
  }
};

// Track, laps and players, in this order in the tables below.
struct Settings {
  std::int16_t tr, kol, hrac;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Each case presses one point and then Exit, and compares the three values before and after. The
// corners just inside a button must work, while points on its edge lines must not: Track + answers
// from x = 91 to 129, but not at 90 or 130.
TEST(Menu, PressesOnTheButtonsAndBesideThem) {
  struct Case {
    const char* name;
    Spot at;
    Settings before, after;
  };
  // Values away from both ends of their ranges, so that a step up or down does not wrap. The
  // wrap-arounds have cases of their own at the end: the track and the players run from 1 to 4,
  // the laps from 1 to 9.
  const Settings s{2, 5, 2};
  const std::vector<Case> cases{
      {"Track + top-left inner corner", {91, 106}, s, {3, 5, 2}},
      {"Track + bottom-right inner corner", {129, 144}, s, {3, 5, 2}},
      {"Track + left edge x = 90", {90, 120}, s, s},
      {"Track + right edge x = 130", {130, 120}, s, s},
      {"Track + top edge y = 105", {110, 105}, s, s},
      {"Track + bottom edge y = 145", {110, 145}, s, s},
      {"Track - inner corners", {151, 144}, s, {1, 5, 2}},
      {"Track - other corner", {189, 106}, s, {1, 5, 2}},
      {"between Track + and Track -", {140, 120}, s, s},
      {"Laps +", {91, 194}, s, {2, 6, 2}},
      {"Laps -", {189, 156}, s, {2, 4, 2}},
      {"Laps - edge x = 190", {190, 170}, s, s},
      {"Players +", {129, 206}, s, {2, 5, 3}},
      {"Players -", {151, 244}, s, {2, 5, 1}},
      {"Players - edge y = 245", {170, 245}, s, s},
      {"Play game bottom edge y = 94", {300, 94}, s, s},
      {"Play game left edge x = 200", {200, 60}, s, s},
      {"Info right edge x = 320", {320, 270}, s, s},
      {"Exit top edge y = 300", {260, 300}, s, s},
      {"Track + on track 4", {110, 125}, {4, 5, 2}, {1, 5, 2}},
      {"Track - on track 1", {170, 125}, {1, 5, 2}, {4, 5, 2}},
      {"Laps + on 9", {110, 175}, {2, 9, 2}, {2, 1, 2}},
      {"Laps - on 1", {170, 175}, {2, 1, 2}, {2, 9, 2}},
      {"Players + on 4", {110, 225}, {2, 5, 4}, {2, 5, 1}},
      {"Players - on 1", {170, 225}, {2, 5, 1}, {2, 5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu menu;
    menu.g.TR = c.before.tr, menu.g.KOL = c.before.kol, menu.g.HRAC = c.before.hrac;
    menu.clicks({c.at, kExit}).run();
    EXPECT_EQ((Settings{menu.g.TR, menu.g.KOL, menu.g.HRAC}), c.after);
    EXPECT_EQ(menu.passes(), 2);  // one redraw per press, nothing else happened
    // The field would appear for a preview or a race, so this shows that the edges of Info and
    // Play game started neither.
    EXPECT_EQ(menu.shown_after(Monitor::field), -1);
  }
}

TEST(Menu, APressReleasedBetweenTheTwoQueriesOnlyRedraws) {
  Menu menu;
  // The wait sees the button down; it is up again at the very next query.
  menu.host.move(0, kTrackUp.col, kTrackUp.row).button_down(500).before_mouse_call(
      500, 2, [](Machine& m) { platform::input::button_up(m, platform::kLeftButton); });
  menu.host.click(1500, kExit.col, kExit.row);
  menu.run();
  // The pointer rests on Track +, so a press that counted would have made this 2. The second pass
  // shows that the press was noticed all the same.
  EXPECT_EQ(menu.g.TR, 1);
  EXPECT_EQ(menu.passes(), 2);
}

TEST(Menu, ExitInnerCornerEndsTheLoopAtOnce) {
  Menu menu;
  // The corner just inside the edges at x = 320 and y = 345. No click follows, so the loop has to
  // end on this one.
  menu.clicks({{319, 344}}).run();
  EXPECT_EQ(menu.passes(), 1);
  EXPECT_TRUE(menu.g.EX);
}

TEST(Menu, HeldButtonStepsOncePerRedraw) {
  Menu menu;
  // Starting from 1 leaves room for eight steps before the laps wrap from 9 back to 1. The upper
  // bound of 7 below stays within that, so the difference really is the number of steps.
  menu.g.KOL = 1;
  menu.host.move(0, kLapsUp.col, kLapsUp.row).button_down(0).button_up(1000);
  menu.host.click(3000, kExit.col, kExit.row);
  menu.run();
  // Every pass that found the button down stepped the laps once; the last one
  // waited for the click on Exit.
  EXPECT_EQ(menu.g.KOL - 1, menu.passes() - 1);
  // The button is held for one second, so 4 to 7 steps mean a redraw about every 140 to 250 ms.
  EXPECT_GE(menu.g.KOL - 1, 4);
  EXPECT_LE(menu.g.KOL - 1, 7);
}

TEST(Menu, ButtonsTextsAndValues) {
  struct Case {
    Settings s;
    const char* track_row;
  };
  const std::vector<Case> cases{{{1, 9, 4}, "+  -  Trat : very easy"},
                                {{2, 1, 1}, "+  -  Trat : easy"},
                                {{3, 3, 2}, "+  -  Trat : dificult"},
                                {{4, 7, 3}, "+  -  Trat : straight"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track_row);
    Menu menu;
    menu.g.TR = c.s.tr, menu.g.KOL = c.s.kol, menu.g.HRAC = c.s.hrac;
    std::vector<std::uint8_t> screen;
    game_test::TextFeed feed(menu.host);
    menu.watchers.push_back([&](Machine& m) {
      feed.each_new([&](const platform::TextRecord& t) {
        // The number of players is the menu's last text, so the menu is complete by then. Only the
        // first such moment is kept, before the click on Exit can change anything.
        if (t.x == 350 && t.y == 200 && screen.empty()) screen = m.screen.pixels().data();
      });
    });
    menu.clicks({kExit}).run();
    std::vector<std::tuple<int, int, std::string>> texts;
    for (const auto& t : menu.host.texts) {
      if (t.y == 290 || t.y == 400) continue;  // the title picture's own texts
      EXPECT_EQ(t.colour, 14);
      EXPECT_EQ(t.font, 8);
      EXPECT_EQ(t.size, 4);
      texts.emplace_back(t.x, t.y, t.text);
    }
    const std::vector<std::tuple<int, int, std::string>> expected{
        {100, 50, "      Play game"},        {100, 100, c.track_row},
        {100, 150, "+  -  Kola : "},         {100, 200, "+  -  Hraci : "},
        {100, 250, "      Info "},           {100, 300, "      Exit "},
        {340, 150, std::to_string(c.s.kol)}, {350, 200, std::to_string(c.s.hrac)}};
    // The order counts as well as the content: the labels come from top to bottom, then the two
    // values.
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(screen.size(), 640u * 480u);
    auto at = [&](int x, int y) { return int{screen[static_cast<std::size_t>(y * 640 + x)]}; };
    for (const auto& b : game_tables::kMenuButtons) {
      SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1);
      // The middle of each side is checked besides the corners, so that a side drawn in the wrong
      // colour or not at all is found.
      const int mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2;
      EXPECT_EQ(at(b.x1, b.y1), 12);  // light corner
      EXPECT_EQ(at(b.x1, b.y2), 8);   // both corners of light and dark end dark
      EXPECT_EQ(at(b.x2, b.y1), 8);
      EXPECT_EQ(at(b.x2, b.y2), 8);
      EXPECT_EQ(at(b.x1, my), 12);
      EXPECT_EQ(at(mx, b.y1), 12);
      EXPECT_EQ(at(b.x2, my), 8);
      EXPECT_EQ(at(mx, b.y2), 8);
      EXPECT_EQ(at(b.x2 - 1, b.y2 - 1), 4);
      const int inside = at(b.x1 + 1, b.y1 + 1);
      // The label is written over the button in yellow, so this pixel may show either the red
      // face, 4, or a part of a letter, 14.
      EXPECT_TRUE(inside == 4 || inside == 14) << inside;
    }
  }
}

TEST(Menu, InfoPreviewThenThePointerOnExitEndsTheProgramsMenu) {
  Menu menu;
  menu.g.TR = 3;
  std::vector<std::uint8_t> field;
  bool turtle_shown = true;
  // The closure remembers when the field first appeared. At that moment it moves the pointer to
  // Exit; half a second later it copies the field and pushes the key that ends the preview.
  menu.watchers.push_back([&, done = false, since = -1.0](Machine& m) mutable {
    if (done || m.monitor() != Monitor::field) return;
    if (since < 0) {
      since = menu.host.elapsed_ms();
      m.mouse.move_to(kExit.col, kExit.row);  // moved, not pressed
    }
    if (menu.host.elapsed_ms() >= since + 500) {
      field = m.field.field().data();
      turtle_shown = m.field.turtle_shown();
      m.keys.push('a', 0x1e);
      done = true;
    }
  });
  menu.clicks({kInfo}).run();
  // No second click was given, so one pass means that the pointer's place alone ended the loop
  // once the preview was over.
  EXPECT_EQ(menu.passes(), 1);
  EXPECT_EQ(menu.host.monitors, (std::vector<Monitor>{Monitor::graphics, Monitor::text,
                                                      Monitor::field, Monitor::graphics}));
  EXPECT_FALSE(turtle_shown);
  // The track and nothing else: its walls at their places, the rest background.
  ASSERT_EQ(field.size(), 320u * 200u);
  // The field is 320 pixels wide, unlike the 640 of the graphics screen, so row 100 starts at
  // entry 32000.
  auto f = [&](int x, int y) { return int{field[static_cast<std::size_t>(y * 320 + x)]}; };
  EXPECT_EQ(f(20, 100), 3);  // track 3's wall along row 100 from column 20
  EXPECT_EQ(f(19, 100), 0);
  EXPECT_EQ(f(145, 160), 3);      // its wall in column 145
  EXPECT_EQ(f(160, 50), 2);       // the finish line
  EXPECT_EQ(f(154, 69), 0);       // no turtle
  EXPECT_TRUE(menu.key_waiting);  // the preview's key is left in the buffer
}

// The leftover key of the first preview must not answer the next screen. The fresh key comes a
// full second after that screen appeared, so a change of mode sooner than that would show that the
// old key was taken.
TEST(Menu, PreviewKeyIsDrainedByTheNextPreviewOrSeries) {
  for (const Spot second : {kInfo, kPlay}) {
    const bool series = second.row == kPlay.row;
    SCOPED_TRACE(series ? "series" : "preview");
    Menu menu;
    // The first preview ends on a key that stays in the buffer; the next screen
    // that waits for a key is answered only a second after it appeared.
    double second_wait = -1;
    game_test::TextFeed feed(menu.host);
    menu.watchers.push_back(
        [&, previews = 0, last = Monitor::graphics, answered = false](Machine& m) mutable {
          const double now = menu.host.elapsed_ms();
          // Comparing with the mode of the last tick catches the moment of the switch, so a
          // preview is counted once however many ticks it lasts.
          if (m.monitor() == Monitor::field && last != Monitor::field) {
            if (++previews == 1) m.keys.push('a', 0x1e);
            if (previews == 2 && !series) second_wait = now;
          }
          last = m.monitor();
          feed.each_new([&](const platform::TextRecord& t) {
            // In a series the wait to be tested is the get-ready screen, recognised by its text at
            // (450, 200). In the other case it is the second appearance of the field.
            if (series && t.x == 450 && t.y == 200) second_wait = now;
          });
          if (second_wait >= 0 && !answered && now >= second_wait + 1000) {
            m.keys.push(game_test::kEsc, 1);
            answered = true;
          }
        });
    menu.clicks({kInfo, second, kExit}).run();
    // Still -1 if the second screen never came, and then the times below would mean nothing.
    ASSERT_GT(second_wait, 0);
    // What follows the second wait came only with the fresh key.
    const double next = menu.shown_after(series ? Monitor::field : Monitor::graphics, second_wait);
    EXPECT_GE(next, second_wait + 1000);
    EXPECT_LT(next, second_wait + 1100);
    // The first drawing, one after each of the two screens, and the last of these takes the click
    // on Exit.
    EXPECT_EQ(menu.passes(), 3);
  }
}

}  // namespace
