// A race of over an hour: the player waits at the start for an hour and a
// half before driving the lap, so the race's minutes pass 24 and its hours 0.
// The table of times the game draws gives its hours and minutes as the race's
// length says them, and the real program's --verify of the session's
// recording says the same row and race time. The wait is one jump of the
// headless clock, and one move of the recording's.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "turtles.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
using platform::Machine;
using platform::Monitor;
namespace record = platform::record;

constexpr double kWaitMs = (60 + 30) * 60 * 1000.0;

// What the program printed, and its exit code.
std::pair<std::string, int> output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {out, -1};
  std::array<char, 4096> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    out.append(chunk.data(), n);
  return {out, pclose(pipe)};
}

struct LongRace {
  testing_support::GameDir dir;
  std::vector<std::uint8_t> file;
  std::vector<std::string> row;  // the table's row as drawn
  double raced_ms = 0;           // from the field's showing to its leaving
  int code = -1;

  LongRace() {
    dir.write("param.dat", "4");
    HeadlessHost::Options o;
    o.dir = dir.path();
    o.idle_limit_ms = 2 * static_cast<std::int64_t>(kWaitMs);
    HeadlessHost host(o);
    host.key(500, 'x', 0x2d);
    // One player, one lap, the straight track.
    const Spot laps_down{170, 175}, track_down{170, 125}, play{300, 60}, exit{260, 320};
    // The get-ready screen's answer is a key that does not drive: the turtle
    // stands until the up arrow comes, an hour and a half into the race.
    std::optional<double> field_from;
    const game_test::Watcher start_late = [&](Machine& m) {
      const bool field = m.monitor() == Monitor::field;
      if (field && !field_from) {
        field_from = host.elapsed_ms();
        host.extended_key(*field_from + kWaitMs, game_test::kUp);
      }
      if (!field && field_from && raced_ms == 0) raced_ms = host.elapsed_ms() - *field_from;
    };
    auto watch = game_test::watch(
        {game_test::click_menu(host, {laps_down, laps_down, track_down, play, exit}),
         game_test::answer_series(host, {{'x', 0x2d}}), start_late, game_test::autopilot()});
    record::Recorder recorder("turtles", TURTLES_VERSION);
    turtles::Turtles g;
    code = platform::run(host, [&] { g.main(); }, {.observer = &watch, .recorder = &recorder});
    file = record::encode(recorder.recording());
    bool table = false;
    for (const auto& t : host.texts) {
      if (t.text == "Casy hracu : ") table = true;
      if (table && t.y == 100 && row.size() < 4) row.push_back(t.text);
    }
  }
};

TEST(LongRace, TheTableAndVerifySayItsHoursAndMinutes) {
  const LongRace race;
  ASSERT_EQ(race.code, 0);
  ASSERT_EQ(race.row.size(), 4u);
  const int h = std::stoi(race.row[0]), m = std::stoi(race.row[1]), s = std::stoi(race.row[2]),
            cs = std::stoi(race.row[3]);
  EXPECT_EQ(h, 1);
  EXPECT_GE(m, 30);
  EXPECT_LT(m, 60);
  EXPECT_LT(s, 60);
  const double shown_ms = ((h * 60.0 + m) * 60 + s) * 1000 + cs * 10;
  EXPECT_GT(race.raced_ms, kWaitMs + 5 * 60 * 1000);  // the lap after the wait
  EXPECT_NEAR(shown_ms, race.raced_ms, 1000);

  const std::filesystem::path path = race.dir.path() / "long.trec";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(race.file.data()),
             static_cast<std::streamsize>(race.file.size()));
  const std::string turtles = (testing_support::GameDir::built_game_folder() / "turtles").string();
  const auto [out, status] = output_of("cd '" + race.dir.path().string() + "' && timeout 60 '" +
                                       turtles + "' --verify long.trec 2>&1");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Pictures: matched the digest"), std::string::npos) << out;
  const std::string table_row =
      race.row[0] + "  " + race.row[1] + "  " + race.row[2] + "  " + race.row[3];
  EXPECT_NE(out.find("Table of times:\n    " + table_row + "\n"), std::string::npos) << out;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%d.%02d s", (h * 60 + m) * 60 + s, cs);
  EXPECT_NE(out.find(std::string("Race of player 1: ") + seconds + "\n"), std::string::npos) << out;
}

}  // namespace
