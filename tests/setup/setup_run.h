// One run of setup in the headless host, in a fresh game directory, and what
// it left behind: exit code, console, param.dat, its globals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_tables.h"
#include "headless/headless_host.h"
#include "platform/picture.h"
#include "setup_program.h"
#include "watch.h"

namespace setup_test {

class SetupRun {
 public:
  explicit SetupRun(platform::HeadlessHost::Options options = {})
      : host(in(dir, std::move(options))) {}

  testing_support::GameDir dir;
  platform::HeadlessHost host;
  setup_program::Setup s;
  bool pointer_visible_at_exit = false;  // what the machine showed when the program ended

  // Runs the program to its end; -1 when it was still waiting after the script.
  int run() {
    try {
      return platform::run(host, [this] { s.main(); },
                           {.observer = &watch_, .on_end = [this](platform::Machine& m, int) {
                              pointer_visible_at_exit = m.mouse.visible();
                            }});
    } catch (const platform::ScriptExhausted& e) {
      ADD_FAILURE() << e.what();
      return -1;
    }
  }

  // The bytes of param.dat; nothing when there is no such file.
  std::optional<std::string> param() const {
    if (!dir.exists("param.dat")) return std::nullopt;
    return dir.read("param.dat");
  }

  // Whether a text was drawn (the second screen's labels tell it was shown).
  bool drew(std::string_view text) const {
    for (const platform::TextRecord& t : host.texts)
      if (t.text == text) return true;
    return false;
  }

  double end_ms() const { return static_cast<double>(host.end_ns) / 1e6; }

  // Acts at waits of the clock, at most one act a wait, each at the first wait
  // once its time has come. Between two waits the program makes some tens of
  // driver calls; this is how a test puts a change of the input between two
  // particular ones (with an act that moves the next wait by charging time).
  // Waits are no longer checked for a missing end of the script: give the host
  // a time limit.
  void at_waits(std::vector<std::pair<double, std::function<void(platform::Machine&)>>> acts) {
    watch_.tick = [this, acts = std::move(acts),
                   next = std::size_t{0}](platform::Machine& m) mutable {
      if (next < acts.size() && host.elapsed_ms() >= acts[next].first) acts[next++].second(m);
    };
  }

 private:
  testing_support::Watch watch_;

  static platform::HeadlessHost::Options in(const testing_support::GameDir& d,
                                            platform::HeadlessHost::Options o) {
    o.dir = d.path();
    o.idle_limit_ms = 5000;  // a program that waits on after its script fails fast
    return o;
  }
};

using game_tables::Box;
using game_tables::Point;

// A click at a point, the button held for hold_ms.
inline void click(platform::HeadlessHost& h, double at_ms, Point p, double hold_ms = 100) {
  h.click(at_ms, p.x, p.y, hold_ms);
}
// A click in the middle of a box, as a player clicks it.
inline void click(platform::HeadlessHost& h, double at_ms, const Box& b, double hold_ms = 100) {
  click(h, at_ms, b.middle(), hold_ms);
}

// The usual way to the second screen: a normal click on Config.
inline void click_config(platform::HeadlessHost& h, double at_ms = 1000) {
  click(h, at_ms, game_tables::kSetupConfig);
}

}  // namespace setup_test
