// What the two soaks share: which seeds a shard runs, a random script of keys,
// clicks and pointer moves biased towards a program's hot spots, and how a
// failing session is reported so that it can be run again alone.
//
// A session is several virtual minutes of one player at the machine: the
// program is started, used at random until it ends or the session's time is
// up, and started again in the same directory while time is left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/machine.h"
#include "headless/headless_host.h"
#include "watch.h"

namespace soak {

// Ten seeds a shard, twenty shards a program: 200 sessions of each.
inline constexpr int kShards = 20;
inline constexpr int kSeedsPerShard = 10;

// A broken invariant, thrown from the watcher to end the session at once.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// SOAK_SEED=n runs that one session (in shard 0) and nothing else.
inline std::optional<std::uint32_t> seed_from_environment() {
  const char* text = std::getenv("SOAK_SEED");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0') throw std::invalid_argument("SOAK_SEED is not a number: " + std::string(text));
  return static_cast<std::uint32_t>(value);
}

// The seeds of one shard. A program's seeds are kept apart from the other's so
// that a seed names one session of one program.
inline std::vector<std::uint32_t> seeds_of_shard(int shard, std::uint32_t program_base) {
  if (const auto one = seed_from_environment()) {
    if (shard == 0) return {*one};
    return {};
  }
  std::vector<std::uint32_t> seeds;
  for (int i = 0; i < kSeedsPerShard; ++i)
    seeds.push_back(program_base + static_cast<std::uint32_t>(shard * kSeedsPerShard + i));
  return seeds;
}

inline std::string this_program() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("the soak test") : exe.string();
}

inline std::string rerun_hint(std::uint32_t seed) {
  return "SOAK_SEED=" + std::to_string(seed) + " " + this_program() + " --gtest_filter='*/0'";
}

// Said before the session starts, so that even a crash or a sanitizer report
// leaves the seed on record.
inline void announce(const char* program, std::uint32_t seed) {
  std::cerr << "soak " << program << ": seed " << seed << "  (alone: " << rerun_hint(seed) << ")\n"
            << std::flush;
}

// Runs one shard's sessions, each a function of its seed that returns what
// went wrong, empty when nothing did. False when the shard has no sessions
// (SOAK_SEED runs one session, in shard 0).
template <class Session>
bool run_shard(const char* program, int shard, std::uint32_t program_base, Session&& session) {
  const auto seeds = seeds_of_shard(shard, program_base);
  for (const std::uint32_t seed : seeds) {
    announce(program, seed);
    const std::string failure = session(seed);
    EXPECT_EQ(failure, "") << "seed " << seed << "; run it alone: " << rerun_hint(seed);
  }
  return !seeds.empty();
}

// How one run of a program in the host ended: its exit code, or the script
// running out first; failure holds a broken invariant or an unexpected
// exception, empty otherwise. The watcher is called at every wait of the clock.
struct Ending {
  int code = -1;
  bool timed_out = false;
  std::string failure;
};
inline Ending run_program(platform::HeadlessHost& host, const std::function<void()>& program,
                          std::function<void(platform::Machine&)> watcher) {
  Ending e;
  testing_support::Watch watch;
  watch.tick = std::move(watcher);
  try {
    e.code = platform::run(host, program, {.observer = &watch});
  } catch (const platform::ScriptExhausted&) {
    e.timed_out = true;
  } catch (const Broken& broken) {
    e.failure = broken.what();
  } catch (const std::exception& other) {
    e.failure = std::string("unexpected exception: ") + other.what();
  }
  return e;
}

// A point of the screen a click may aim at.
struct Area {
  int x1, y1, x2, y2;  // the bar; a click counts strictly inside it
};

// Writes random input into a host's script: a mix of clicks on the program's
// hot spots (inside, on the edges and just outside), clicks and moves anywhere
// (the screen's edges and beyond them included), keys one at a time, in
// bursts and together with a click, and pauses long enough for the program to
// get on with things.
class Script {
 public:
  struct Mix {
    int hot_click = 30;   // on a hot spot
    int any_click = 8;    // anywhere
    int move = 20;        // the pointer alone
    int key = 30;         // one key
    int burst = 4;        // several keys at once
    int chord = 4;        // a key typed at the very moment of a click
    int idle = 8;         // a long pause
    int esc_in_100 = 8;   // of the keys, how many in a hundred are Esc
    int held_in_100 = 6;  // of the clicks, how many are held for seconds
  };

  // While *keys_muted is true, the keys of the script are not typed (a test
  // that drives the program itself for a while sets it).
  Script(std::mt19937& rng, std::vector<Area> hot, Mix mix,
         std::shared_ptr<const bool> keys_muted = std::make_shared<bool>(false))
      : rng_(rng), hot_(std::move(hot)), mix_(mix), muted_(std::move(keys_muted)) {}

  // Fills [from_ms, to_ms) of the host's script.
  void write(platform::HeadlessHost& host, double from_ms, double to_ms) {
    double t = from_ms + uniform(0, 3000);
    while (t < to_ms) {
      const int total = mix_.hot_click + mix_.any_click + mix_.move + mix_.key + mix_.burst +
                        mix_.chord + mix_.idle;
      int pick = uniform_int(0, total - 1);
      if ((pick -= mix_.hot_click) < 0) {
        const auto [x, y] = hot_point();
        click(host, t, x, y);
      } else if ((pick -= mix_.any_click) < 0) {
        click(host, t, uniform_int(-20, 660), uniform_int(-20, 500));
      } else if ((pick -= mix_.move) < 0) {
        move(host, t);
      } else if ((pick -= mix_.key) < 0) {
        key(host, t);
      } else if ((pick -= mix_.burst) < 0) {
        for (int i = uniform_int(2, 20); i > 0; --i) key(host, t + uniform(0, 30));
      } else if ((pick -= mix_.chord) < 0) {
        // Both reach the program between the same two of its polls.
        const auto [x, y] = hot_point();
        click(host, t, x, y);
        key(host, t);
      } else {
        t += uniform(3000, 25000);
      }
      t += gap();
    }
  }

 private:
  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
  int uniform_int(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng_); }
  bool chance(int in_100) { return uniform_int(0, 99) < in_100; }

  // Most actions follow each other quickly, some after a second or two.
  double gap() { return chance(70) ? uniform(20, 600) : uniform(600, 4000); }

  // Inside a hot spot mostly; sometimes on its edge or one pixel either side.
  std::pair<int, int> hot_point() {
    const Area& a = hot_[static_cast<std::size_t>(uniform_int(0, int(hot_.size()) - 1))];
    if (chance(80)) return {uniform_int(a.x1 + 1, a.x2 - 1), uniform_int(a.y1 + 1, a.y2 - 1)};
    const int near[] = {-1, 0, 1};
    const int dx = near[uniform_int(0, 2)], dy = near[uniform_int(0, 2)];
    const int x = chance(50) ? (chance(50) ? a.x1 : a.x2) + dx : uniform_int(a.x1, a.x2);
    const int y = chance(50) ? (chance(50) ? a.y1 : a.y2) + dy : uniform_int(a.y1, a.y2);
    return {x, y};
  }

  void click(platform::HeadlessHost& host, double t, int x, int y) {
    const double hold = chance(mix_.held_in_100) ? uniform(300, 3000) : uniform(30, 300);
    host.move(t, x, y);
    // Now and then another button with it, or the pointer moving while held.
    const unsigned bits = chance(90) ? 1u : static_cast<unsigned>(uniform_int(1, 7));
    host.button_down(t, bits);
    if (chance(15)) host.move(t + hold / 2, x + uniform_int(-30, 30), y + uniform_int(-30, 30));
    host.button_up(t + hold, bits);
  }

  void move(platform::HeadlessHost& host, double t) {
    int x = uniform_int(0, 639), y = uniform_int(0, 479);
    if (chance(25)) {  // the edges, and past them
      const int edge_x[] = {-50, -1, 0, 639, 640, 5000};
      const int edge_y[] = {-50, -1, 0, 479, 480, 5000};
      if (chance(50)) x = edge_x[uniform_int(0, 5)];
      if (chance(50)) y = edge_y[uniform_int(0, 5)];
    }
    host.move(t, x, y);
  }

  void type(platform::HeadlessHost& host, double t, std::uint8_t character, std::uint8_t scan) {
    host.at(t, [muted = muted_, character, scan](platform::Machine& m) {
      if (!*muted) m.keys.push(character, scan);
    });
  }

  void key(platform::HeadlessHost& host, double t) {
    if (chance(mix_.esc_in_100)) {
      type(host, t, 27, 1);
      return;
    }
    static constexpr std::uint8_t kArrows[] = {72, 75, 77, 80};
    static constexpr std::uint8_t kOtherExtended[] = {71, 73, 79, 81, 82, 83, 59, 68};
    static constexpr char kLetters[] = "HKMPhkmpt qz";
    const int kind = uniform_int(0, 9);
    if (kind < 5) {  // the arrows, the race's keys: half of them
      type(host, t, 0, kArrows[uniform_int(0, 3)]);
    } else if (kind < 7) {
      type(host, t, static_cast<std::uint8_t>(kLetters[uniform_int(0, 11)]), 0);
    } else if (kind == 7) {
      type(host, t, 13, 28);  // Enter
    } else if (kind == 8) {
      type(host, t, 0, kOtherExtended[uniform_int(0, 7)]);
    } else {
      type(host, t, static_cast<std::uint8_t>(uniform_int(0, 255)), 0);  // any byte, 0 too
    }
  }

  std::mt19937& rng_;
  std::vector<Area> hot_;
  Mix mix_;
  std::shared_ptr<const bool> muted_;
};

}  // namespace soak
