// The soak of setup: seeded sessions of random keys, clicks and pointer moves,
// each several virtual minutes of setup started again and again in the same
// directory. Watched at every tick: the state of the click loops. After every
// run: param.dat absent (as it was), unchanged, or the one digit of the button
// chosen; exit code 0, nothing on the console or the error stream, except the
// one report of a param.dat that cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "game_dir.h"
#include "game_tables.h"
#include "headless/headless_host.h"
#include "setup_program.h"
#include "soak.h"

namespace {

using platform::Machine;

constexpr double kSessionMs = 3 * 60 * 1000;
constexpr std::uint32_t kFirstSeed = 500000;

// The boxes of both screens; the middle one is Config, then " 486".
const std::vector<soak::Area> kBoxes{game_tables::kSetupCpu386, game_tables::kSetupConfig,
                                     game_tables::kSetupCpu486, game_tables::kSetupQuit};

// What param.dat is, as the player sees it.
struct Param {
  enum Kind { absent, file, directory } kind = absent;
  std::string bytes;
  friend bool operator==(const Param&, const Param&) = default;
};

Param param_of(const testing_support::GameDir& dir) {
  const auto path = dir / "param.dat";
  if (std::filesystem::is_directory(path)) return {Param::directory, {}};
  if (!std::filesystem::exists(path)) return {};
  return {Param::file, dir.read("param.dat")};
}

std::string describe(const Param& p) {
  switch (p.kind) {
    case Param::absent:
      return "absent";
    case Param::directory:
      return "a directory";
    case Param::file:
      break;
  }
  std::ostringstream s;
  s << p.bytes.size() << " bytes";
  if (p.bytes.size() <= 8) {
    s << " \"" << std::hex;
    for (const unsigned char c : p.bytes) {
      if (c >= 32 && c < 127)
        s << c;
      else
        s << "\\x" << int(c);
    }
    s << '"';
  }
  return s.str();
}

// How the session's directory starts: no param.dat, a profile, something else
// (which setup never reads), or a directory in its place (which it cannot write).
void prepare(const testing_support::GameDir& dir, std::mt19937& rng) {
  switch (std::uniform_int_distribution<>(0, 7)(rng)) {
    case 0:
    case 1:
      return;
    case 2:
      dir.write("param.dat", "3");
      return;
    case 3:
      dir.write("param.dat", "4");
      return;
    case 4:
      dir.write("param.dat", "5");
      return;
    case 5:
      dir.write("param.dat", "4\r\n");
      return;
    case 6:
      dir.write("param.dat", std::string(300, '7'));
      return;
    default:
      std::filesystem::create_directory(dir / "param.dat");
  }
}

struct Tally {
  int sessions = 0, runs = 0, written = 0, refused = 0, second_screens = 0;
  double virtual_s = 0;
};

// Looks at the program's globals at every tick; throws Broken at the first
// broken rule.
class Watcher {
 public:
  Watcher(const setup_program::Setup& s, const platform::HeadlessHost& host, Tally& tally)
      : s_(s), host_(host), tally_(tally) {}
  void operator()(Machine&) {
    const bool loop_state = s_.A == 0 || s_.A == 10 || s_.A == 20;
    const bool button = s_.B == 0 || s_.B == 11 || s_.B == 13 || s_.B == 15;
    if (!loop_state || !button || (s_.B != 0 && s_.A != 20)) {
      std::ostringstream out;
      out << "A " << s_.A << " B " << s_.B << " at " << host_.elapsed_ms() << " ms";
      throw soak::Broken(out.str());
    }
    if (s_.A == 10 && !second_) ++tally_.second_screens;
    second_ = second_ || s_.A == 10;
  }

 private:
  const setup_program::Setup& s_;
  const platform::HeadlessHost& host_;
  Tally& tally_;
  bool second_ = false;
};

char digit_of(std::int16_t b) { return b == 11 ? '3' : b == 13 ? '4' : '5'; }

// What one finished run must have left behind, given param.dat before it.
std::string judge_exit(const setup_program::Setup& s, const platform::HeadlessHost& host, int code,
                       const Param& before, const Param& after, Tally& tally) {
  const bool chose = s.B != 0 && s.C != 27;
  if (!host.console.empty()) return "console output: " + host.console;
  if (chose && before.kind == Param::directory) {
    ++tally.refused;
    if (code != EISDIR) return "exit code " + std::to_string(code) + " writing over a directory";
    if (host.errors.size() != 1) return "not one error report for a directory in the way";
    if (!(after == before)) return "the directory in the way was replaced";
    return {};
  }
  if (!host.errors.empty()) return "error report: " + host.errors.front();
  if (code != 0) return "exit code " + std::to_string(code);
  if (chose) {
    ++tally.written;
    if (!(after == Param{Param::file, std::string(1, digit_of(s.B))}))
      return "chose " + std::to_string(s.B) + " but param.dat is " + describe(after);
  } else if (!(after == before)) {
    return "nothing chosen but param.dat went from " + describe(before) + " to " + describe(after);
  }
  return {};
}

std::string session(std::uint32_t seed, Tally& tally) {
  std::mt19937 rng(seed);
  testing_support::GameDir dir;
  prepare(dir, rng);
  double used_ms = 0;
  int run = 0;
  ++tally.sessions;
  while (used_ms < kSessionMs) {
    ++run;
    const Param before = param_of(dir);
    platform::HeadlessHost::Options options;
    options.dir = dir.path();
    const double left_ms = kSessionMs - used_ms;
    options.time_limit_ms = static_cast<std::int64_t>(left_ms) + 1;
    platform::HeadlessHost host(options);
    // Esc and keys are rarer than in the game: each one may end the run.
    soak::Script::Mix mix;
    mix.key = 10;
    mix.burst = 1;
    mix.esc_in_100 = 20;
    soak::Script(rng, kBoxes, mix).write(host, 0, left_ms);
    setup_program::Setup s;

    const std::string where =
        "run " + std::to_string(run) + " (param.dat " + describe(before) + "): ";
    const auto [code, timed_out, failure] = soak::run_program(
        host, [&s] { s.main(); }, Watcher(s, host, tally));
    if (!failure.empty()) return where + failure;
    used_ms += std::max(host.elapsed_ms(), 1.0);
    ++tally.runs;

    const Param after = param_of(dir);
    if (timed_out) {
      if (!host.errors.empty()) return where + "error report: " + host.errors.front();
      const bool chose = s.B != 0 && s.C != 27;
      if (!(after == before) &&
          !(chose && after == Param{Param::file, std::string(1, digit_of(s.B))}))
        return where + "a run cut short left param.dat " + describe(after);
      continue;
    }
    if (const std::string wrong = judge_exit(s, host, code, before, after, tally); !wrong.empty())
      return where + wrong;
  }
  tally.virtual_s += used_ms / 1000;
  return {};
}

class SetupSoak : public testing::TestWithParam<int> {};

TEST_P(SetupSoak, Shard) {
  Tally tally;
  if (!soak::run_shard("setup", GetParam(), kFirstSeed,
                       [&](std::uint32_t seed) { return session(seed, tally); }))
    GTEST_SKIP() << "SOAK_SEED runs one session, in shard 0";
  std::cerr << "soak setup: " << tally.sessions << " sessions, " << tally.virtual_s
            << " virtual s, " << tally.runs << " runs, " << tally.second_screens
            << " second screens, " << tally.written << " written, " << tally.refused
            << " refused\n";
}

INSTANTIATE_TEST_SUITE_P(Soak, SetupSoak, testing::Range(0, soak::kShards));

}  // namespace
