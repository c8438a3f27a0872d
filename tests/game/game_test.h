// What the tests of turtles share: a view of the turtle, a route around the
// "straight" track, and watchers that answer the program's screens as a player
// would. Watchers run at every wait of the headless clock, given to the run
// through watch().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "platform/host.h"
#include "headless/headless_host.h"
#include "turtles.h"
#include "watch.h"

namespace game_test {

using platform::Machine;
using Watcher = std::function<void(Machine&)>;

inline constexpr std::uint8_t kEsc = 27, kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

// The turtle's own screen pixel.
struct Spot {
  int col = 0, row = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

inline Spot turtle_spot(const Machine& m) {
  return {m.field.xcor() + platform::TurtleField::kOriginX,
          platform::TurtleField::kOriginY - m.field.ycor()};
}

// An observer for the run that calls every watcher at each wait of the clock.
inline testing_support::Watch watch(std::vector<Watcher> watchers) {
  testing_support::Watch w;
  w.tick = [ws = std::move(watchers)](Machine& m) {
    for (const Watcher& each : ws) each(m);
  };
  return w;
}

// Every new place of the turtle while the field shows it, in order.
inline Watcher trace_into(std::vector<Spot>& spots) {
  return [&spots](Machine& m) {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    const Spot s = turtle_spot(m);
    if (spots.empty() || !(spots.back() == s)) spots.push_back(s);
  };
}

// Drives laps of the "straight" track in gear 1: at each corner of the route it
// types the three turns of a right angle ("K" left, "M" right).
inline Watcher autopilot() {
  struct Corner {
    Spot at;
    char turn;
  };
  static const std::vector<Corner> route{
      {{15, 19}, 'K'},  {{15, 185}, 'K'},  {{305, 185}, 'K'}, {{305, 155}, 'K'}, {{45, 155}, 'M'},
      {{45, 45}, 'M'},  {{75, 45}, 'M'},   {{75, 125}, 'K'},  {{105, 125}, 'K'}, {{105, 45}, 'M'},
      {{140, 45}, 'M'}, {{140, 120}, 'K'}, {{305, 120}, 'K'}, {{305, 85}, 'K'},  {{175, 85}, 'M'},
      {{175, 55}, 'M'}, {{305, 55}, 'K'},  {{305, 19}, 'K'},
  };
  return [last = Spot{-1, -1}](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    const Spot s = turtle_spot(m);
    if (s == last) return;
    for (const Corner& c : route) {
      if (c.at == s) {
        for (int i = 0; i < 3; ++i) platform::input::key(m, static_cast<std::uint8_t>(c.turn), 0);
        last = s;
      }
    }
  };
}

// A key as the get-ready screen's answer: an extended key when character is 0.
struct Key {
  std::uint8_t character = 0, scan = 0;
};
inline constexpr Key kDrive{0, kUp};  // the up arrow: the race starts in gear 1
inline constexpr Key kQuit{kEsc, 1};  // Esc: the race ends at once

// Reads the new entries of the text log as they appear.
class TextFeed {
 public:
  explicit TextFeed(const platform::HeadlessHost& host) : host_(&host) {}
  template <class F>
  void each_new(F&& f) {
    while (seen_ < host_->texts.size()) f(host_->texts[seen_++]);
  }

 private:
  const platform::HeadlessHost* host_;
  std::size_t seen_ = 0;
};

// Answers each get-ready screen with the next key of the list, and each row of
// the table of times with a key of its own, delay_ms after the screen appeared
// (a row's key must come after the drain that follows its drawing).
inline Watcher answer_series(const platform::HeadlessHost& host, std::vector<Key> get_ready,
                             double delay_ms = 10) {
  return [feed = TextFeed(host), keys = std::move(get_ready), next = std::size_t{0},
          get_ready_text = false, table = false, due = std::int64_t{-1}, answer = Key{},
          delay = static_cast<std::int64_t>(delay_ms * 1e6)](Machine& m) mutable {
    feed.each_new([&](const platform::TextRecord& t) {
      if (t.text == "Pripravi se hrac ") get_ready_text = true, table = false;
      if (t.text == "Casy hracu : ") table = true;
      if (t.x != 450) return;
      if (get_ready_text && next < keys.size()) {
        answer = keys[next++];
        due = t.at_ns + delay;
        get_ready_text = false;
      } else if (table) {
        answer = {'t', 0x14};
        due = t.at_ns + delay;
      }
    });
    if (due >= 0 && m.now() >= due) {
      platform::input::key(m, answer.character, answer.scan);
      due = -1;
    }
  };
}

// Clicks the given points of the menu, one for each time the menu has been
// drawn and waits (its last text is the number of players), held 100 ms.
inline Watcher click_menu(const platform::HeadlessHost& host, std::vector<Spot> points) {
  return [feed = TextFeed(host), points = std::move(points), next = std::size_t{0},
          release_at = std::int64_t{-1}](Machine& m) mutable {
    if (release_at >= 0 && m.now() >= release_at) {
      platform::input::release_all(m);
      release_at = -1;
    }
    bool menu_drawn = false;
    feed.each_new([&](const platform::TextRecord& t) {
      menu_drawn = menu_drawn || (t.x == 350 && t.y == 200);
    });
    if (menu_drawn && next < points.size()) {
      platform::input::pointer_at(m, points[next].col, points[next].row);
      platform::input::button_down(m, platform::kLeftButton);
      release_at = m.now() + 100'000'000;
      ++next;
    }
  };
}

// The pixels of the graphics screen and of the field (without the turtle).
inline int screen_at(const Machine& m, int x, int y) { return m.screen.pixels().at(x, y); }
inline int field_at(const Machine& m, int x, int y) { return m.field.field().at(x, y); }

}  // namespace game_test
