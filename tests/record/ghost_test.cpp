// Races beside a ghost, headless, on the straight track driven by the
// autopilot, every presented picture looked at with its layers. The ghost
// stands at every frame where its recording's turtle stood at the same race
// time, as that run's own live log saw it, and the gap shows in its sign's
// colour at the lap line; a race
// raced beside a ghost records what the same inputs record without one, but
// for the note of its ghost; in a hot-seat series the second player races
// the leader; a ghost that cannot be raced is said in one line and the race
// runs without one.
#include "ghost/ghost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/field/turtle.h"
#include "core/machine.h"
#include "game_dir.h"
#include "game_test.h"
#include "headless/headless_host.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "sessions/folder.h"
#include "sessions/keeper.h"
#include "watch.h"

namespace {

using platform::HeadlessHost;
using platform::Machine;
using platform::Race;
using platform::TurtlePose;
using platform::ghost::Choice;
using platform::ghost::Gap;
using platform::ghost::GhostRace;
namespace record = platform::record;
namespace sessions = platform::sessions;
using game_test::kDrive;

HeadlessHost::Options options(const testing_support::GameDir& d) {
  HeadlessHost::Options o;
  o.dir = d.path();
  o.time_limit_ms = 60 * 60 * 1000;
  return o;
}

void series(turtles::Turtles& g, int track, int players) {
  g.TR = static_cast<std::int16_t>(track);
  g.KOL = 1;
  g.HRAC = static_cast<std::int16_t>(players);
  g.GD = 0;
  platform::INITGRAPH(g.GD, g.GM, "");
  g.race_series();
}

// The program a ghost's recording is replayed with: a series of one player on
// the straight track, as the recordings below were made.
void one_race() {
  turtles::Turtles g;
  series(g, 4, 1);
}

// Once the turtle has come halfway down the first straight in the race-th
// race, a key that cuts the turtle's delay: a faster race over the same route.
game_test::Watcher hurry(int race) {
  return [race, passes = 0, there = false](Machine& m) mutable {
    if (m.monitor() != platform::Monitor::field) return;
    const bool at = game_test::turtle_spot(m) == game_test::Spot{15, 100};
    if (at && !there && ++passes == race) platform::input::key(m, 'H', 0);
    there = at;
  };
}

// What a presented picture showed, the layers over it: where it showed the
// ghost against where its recording's turtle stood at that race time, and the
// gap in the top left corner.
enum class Corner { none, ahead, behind, plain };
struct Shown {
  std::int64_t run_ns = 0;
  std::size_t ghost_pixels = 0;
  bool misplaced = false;  // the ghost's pixels are not the recorded turtle's shape there
  Corner corner = Corner::none;
};

constexpr std::uint32_t kGhostA = 0x55FFFF, kGhostB = 0xFFFFFF;
constexpr std::uint32_t kBacking = 0x101018, kAhead = 0x55FF55, kBehind = 0xFF5555,
                        kPlain = 0xE8E8E8;

Corner corner_of(const platform::Frame& f) {
  bool backing = false, ahead = false, behind = false, plain = false;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t c = f.pixel(x, y);
      backing = backing || c == kBacking;
      ahead = ahead || c == kAhead;
      behind = behind || c == kBehind;
      plain = plain || c == kPlain;
    }
  if (!backing) return Corner::none;
  return ahead ? Corner::ahead : behind ? Corner::behind : plain ? Corner::plain : Corner::none;
}

// The ghost a recording notes for a race: its recording's digest and which
// of its races; none for a race alone.
using Note = std::optional<std::pair<std::uint64_t, std::int64_t>>;
Note noted(const record::Recording& r, const Race& race) {
  for (const record::Event& e : r.events)
    if (e.kind == record::Kind::ghost && e.call == race.start_call)
      return std::pair{static_cast<std::uint64_t>(e.a), e.b};
  return std::nullopt;
}

// The headless host, looking at every picture it is given.
struct Looking : HeadlessHost {
  using HeadlessHost::HeadlessHost;
  const GhostRace* log = nullptr;
  const record::Recorder* recorder = nullptr;
  const Race* expect = nullptr;  // the race the ghost should be, where a race has one
  std::vector<Shown> shown;
  bool present(Machine& m, const platform::Picture& p) override {
    Shown s{.run_ns = platform::run_ns(m), .corner = corner_of(p.frame)};
    if (p.monitor == platform::Monitor::field) {
      std::set<std::pair<int, int>> want, got;
      for (int y = 0; y < p.frame.height; ++y)
        for (int x = 0; x < p.frame.width; ++x)
          if (const auto c = p.frame.pixel(x, y); c == kGhostA || c == kGhostB) got.insert({x, y});
      const Race* live = log->races().empty() ? nullptr : &log->races().back();
      const std::int64_t t = live != nullptr ? s.run_ns - live->start_ns : -1;
      if (expect != nullptr && live != nullptr && noted(recorder->recording(), *live) &&
          !live->over() && t >= 0 && t <= expect->end_ns - expect->start_ns) {
        const TurtlePose at = expect->pose_at(t);
        const int c = platform::TurtleField::column_of(at.x),
                  r = platform::TurtleField::row_of(at.y);
        const platform::TurtleShape shape = platform::turtle_shape(at.heading);
        for (int i = 0; at.shown && i < shape.count; ++i) {
          const auto o = shape.points[static_cast<std::size_t>(i)];
          const int x = c + o.x, y = r + o.y;
          if (x >= 0 && y >= 0 && x < p.frame.width && y < p.frame.height &&
              !m.field.under_turtle(x, y))
            want.insert({x, y});
        }
      }
      s.ghost_pixels = got.size();
      s.misplaced = got != want;
    }
    shown.push_back(s);
    return true;
  }
};

// A run of a series in a game folder, recorded, with or without a ghost.
struct Driven {
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> tables;
  std::vector<Note> notes;  // each race's ghost
  std::vector<Shown> shown;
  std::unique_ptr<GhostRace> ghost;
  record::Recording recording;
};

struct Drive {
  int track = 4;
  int players = 1;
  int hurry = 0;      // the race driven faster, from 1; 0: none
  bool quit = false;  // Esc at the get-ready screen: the race ends at once
  Choice choice{};
  const char* param = "4\r\n";
  int processor_class = 4;
  const Race* expect = nullptr;  // where the ghost should be at every picture
};

std::unique_ptr<Driven> drive(const testing_support::GameDir& dir, const Drive& d) {
  auto out = std::make_unique<Driven>();
  Driven& r = *out;
  dir.write("param.dat", d.param);
  const sessions::FilesFolder game(dir.path().string());
  testing_support::GameDir scratch_dir(false);
  sessions::FilesFolder scratch(scratch_dir.path().string());
  Looking host(options(dir));
  record::Recorder recorder("turtles", "test");
  std::vector<game_test::Watcher> watchers{
      game_test::answer_series(
          host, std::vector<game_test::Key>(d.players, d.quit ? game_test::kQuit : kDrive)),
      game_test::autopilot()};
  if (d.hurry > 0) watchers.push_back(hurry(d.hurry));
  testing_support::Watch watch = game_test::watch(std::move(watchers));
  // Frames composed and presented, as in the window.
  watch.frame = [](std::int64_t, const platform::Frame&) {};
  r.ghost = std::make_unique<GhostRace>(
      GhostRace::Setup{.choice = d.choice,
                       .program_name = "turtles",
                       .program = one_race,
                       .game = &game,
                       .scratch = &scratch,
                       .processor_class = [c = d.processor_class] { return c; }},
      GhostRace::Shows{
          .line = [&r](Machine&, const std::string& l) { r.lines.push_back(l); },
          .table = [&r](Machine&, const std::vector<std::string>& t) { r.tables.push_back(t); }},
      &watch);
  host.log = r.ghost.get();
  host.recorder = &recorder;
  host.expect = d.expect;
  turtles::Turtles g;
  EXPECT_EQ(platform::run(host, [&] { series(g, d.track, d.players); },
                          {.observer = r.ghost.get(), .recorder = &recorder}),
            0);
  r.recording = recorder.recording();
  r.shown = std::move(host.shown);
  for (const Race& race : r.ghost->races()) r.notes.push_back(noted(r.recording, race));
  return out;
}

// The pictures shown while a race ran and the ghost's own race lasted: how
// many showed the ghost, and how many showed it elsewhere than its turtle.
struct Placed {
  std::size_t with_ghost = 0, misplaced = 0;
};
Placed placed(const Driven& d) {
  Placed p;
  for (const Shown& s : d.shown) {
    p.with_ghost += s.ghost_pixels > 0;
    p.misplaced += s.misplaced;
  }
  return p;
}

// The corner's gap in the first picture presented at or after a moment of the run.
Corner corner_after(const Driven& d, std::int64_t run_ns) {
  for (const Shown& s : d.shown)
    if (s.run_ns >= run_ns) return s.corner;
  return Corner::none;
}

// The recordings the tests race against, made once: a plain race and a
// faster one, each with the live log of its run.
struct Ghosts {
  testing_support::GameDir dir;
  std::unique_ptr<Driven> plain = drive(dir, {});
  std::unique_ptr<Driven> fast = drive(dir, {.hurry = 1});
  std::string write(const std::string& name, const record::Recording& r) const {
    const auto bytes = record::encode(r);
    dir.write(name, std::string(bytes.begin(), bytes.end()));
    return (dir / name).string();
  }
};

const Ghosts& ghosts() {
  static const Ghosts g;
  return g;
}

const Race& only_race(const Driven& r) {
  EXPECT_EQ(r.ghost->races().size(), 1u);
  return r.ghost->races().front();
}

std::vector<record::Event> without_notes(std::vector<record::Event> events) {
  std::erase_if(events, [](const record::Event& e) { return e.kind == record::Kind::ghost; });
  return events;
}

TEST(Ghost, TheGhostStandsWhereItsRecordingsTurtleStoodAtEveryFrame) {
  const Ghosts& g = ghosts();
  const Race& slow = only_race(*g.plain);
  const Race& fast = only_race(*g.fast);
  ASSERT_LT(fast.time_cs, slow.time_cs);
  struct Case {
    const char* name;
    const Driven& ghost;
    bool fast;
  };
  for (const Case& c :
       {Case{"the faster race", *g.fast, false}, Case{"the slower", *g.plain, true}}) {
    SCOPED_TRACE(c.name);
    testing_support::GameDir dir;
    const std::string file = g.write("ghost.trec", c.ghost.recording);
    const Race& recorded = only_race(c.ghost);
    const auto live = drive(
        dir, {.hurry = c.fast ? 1 : 0, .choice = {Choice::Kind::file, file}, .expect = &recorded});
    EXPECT_TRUE(live->lines.empty()) << live->lines.front();
    const std::vector<Note> beside{std::pair{c.ghost.recording.digest.hash, 1}};
    EXPECT_EQ(live->notes, beside);
    const Race& raced = only_race(*live);
    // Every picture: the ghost's pixels are the recorded turtle's shape where
    // it stood at that race time, but where the player's turtle covers them,
    // and none once either race is over.
    const Placed p = placed(*live);
    EXPECT_EQ(p.misplaced, 0u);
    EXPECT_GT(p.with_ghost, 1000u);
    // The gap at its lap line, which is the finish, in its sign's colour:
    // behind the faster ghost, ahead of the slower; none before.
    ASSERT_EQ(raced.lap_ns.size(), 1u);
    const Corner sign = c.fast ? Corner::ahead : Corner::behind;
    EXPECT_EQ(corner_after(*live, raced.start_ns), Corner::none);
    EXPECT_EQ(corner_after(*live, raced.start_ns + raced.lap_ns[0]), sign);
    EXPECT_EQ(corner_after(*live, raced.end_ns), sign);
    // The lap times side by side: the heads, the lap, the time and its gap.
    ASSERT_EQ(live->tables.size(), 1u);
    ASSERT_EQ(live->tables[0].size(), 3u);
    const Gap finish{0, static_cast<std::int64_t>(raced.time_cs) - recorded.time_cs};
    EXPECT_EQ(finish.behind(), !c.fast);
    EXPECT_TRUE(live->tables[0][2].ends_with(" " + finish.text())) << live->tables[0][2];
  }
}

TEST(Ghost, ARaceBesideAGhostRecordsWhatTheSameInputsRecordWithoutOne) {
  const Ghosts& g = ghosts();
  testing_support::GameDir dir;
  const std::string file = g.write("ghost.trec", g.fast->recording);
  const auto beside = drive(dir, {.choice = {Choice::Kind::file, file}});
  const record::Recording& alone = g.plain->recording;
  const record::Recording& with = beside->recording;
  EXPECT_EQ(with.digest, alone.digest);
  EXPECT_EQ(without_notes(with.events), alone.events);
  EXPECT_EQ(with.length_ns, alone.length_ns);
  // The note: the ghost's recording by its digest, and its one race.
  std::vector<record::Event> notes = with.events;
  std::erase_if(notes, [](const record::Event& e) { return e.kind != record::Kind::ghost; });
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(static_cast<std::uint64_t>(notes[0].a), g.fast->recording.digest.hash);
  EXPECT_EQ(notes[0].b, 1);
  // The note is read back, and a replay passes it by.
  const auto decoded = record::decode(record::encode(with));
  ASSERT_TRUE(decoded.recording) << decoded.error;
  EXPECT_EQ(decoded.recording->events, with.events);
  HeadlessHost host(options(dir));
  host.settings.start_time_of_day_ns = with.start.time_of_day_ns;
  record::Replayer replayer(*decoded.recording);
  platform::run(host, one_race, {.replayer = &replayer});
  EXPECT_TRUE(replayer.matched()) << replayer.desync().value_or("");
}

TEST(Ghost, InAHotSeatSeriesTheSecondPlayerRacesTheLeader) {
  const Ghosts& g = ghosts();
  struct Case {
    const char* name;
    bool kept;  // recordings/ holds a best of the same time as the series' first race:
                // then it is each race's ghost; else the first race is the second's
  };
  const Case cases[] = {
      {"no best kept", false},
      {"an equal best kept", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::GameDir dir;
    if (c.kept) {
      std::filesystem::create_directory(dir / sessions::kFolder);
      const auto bytes = record::encode(g.plain->recording);
      dir.write(std::string(sessions::kFolder) + "/best.trec",
                std::string(bytes.begin(), bytes.end()));
    }
    // The series' first race is the lone one of the same inputs, to the pose;
    // the second player drives faster.
    const Race* leader = &only_race(*g.plain);
    const auto live = drive(
        dir, {.players = 2, .hurry = 2, .choice = {Choice::Kind::best, {}}, .expect = leader});
    EXPECT_TRUE(live->lines.empty()) << live->lines.front();
    const Note best{std::pair{g.plain->recording.digest.hash, 1}};
    const Note first{std::pair{std::uint64_t{0}, 1}};
    const std::vector<Note> notes =
        c.kept ? std::vector<Note>{best, best} : std::vector<Note>{std::nullopt, first};
    EXPECT_EQ(live->notes, notes);
    const std::vector<Race>& races = live->ghost->races();
    ASSERT_EQ(races.size(), 2u);
    EXPECT_EQ(races[0].poses, leader->poses);
    EXPECT_LT(races[1].time_cs, races[0].time_cs);
    // A ghost of the same race lies wholly beneath the player's turtle: only
    // the faster second race leaves it in sight, exactly where it should be.
    const Placed p = placed(*live);
    EXPECT_EQ(p.misplaced, 0u);
    EXPECT_GT(p.with_ghost, 1000u);
    ASSERT_EQ(live->tables.size(), c.kept ? 2u : 1u);
    EXPECT_TRUE(live->tables.back().back().ends_with(
        " " + Gap{0, static_cast<std::int64_t>(races[1].time_cs) - races[0].time_cs}.text()))
        << live->tables.back().back();
    EXPECT_EQ(corner_after(*live, races[1].end_ns), Corner::ahead);
  }
}

TEST(Ghost, AGhostThatCannotBeRacedIsSaidInOneLineAndTheRaceRunsWithoutOne) {
  const Ghosts& g = ghosts();
  const record::Recording& good = g.plain->recording;
  testing_support::GameDir files;
  const auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    files.write(name, std::string(bytes.begin(), bytes.end()));
    return (files / name).string();
  };
  std::vector<std::uint8_t> damaged = record::encode(good);
  damaged.resize(damaged.size() / 2);
  std::vector<std::uint8_t> newer = record::encode(good);
  newer[4] = 2;  // the version, after the magic
  record::Recording of_setup = good;
  of_setup.start.program = "setup";
  record::Recording apart = good;
  // One turn fewer: the replay leaves the route and its pictures differ.
  for (auto it = apart.events.begin(); it != apart.events.end(); ++it)
    if (it->kind == record::Kind::key && it->a == 'K') {
      apart.events.erase(it);
      break;
    }
  struct Case {
    const char* name;
    std::string file;
    int track = 4;
    bool quit = false;
    const char* param = "4\r\n";
    int processor_class = 4;
    const char* says;
  };
  const Case cases[] = {
      {"damaged", write("damaged.trec", damaged), 4, false, "4\r\n", 4, "damaged"},
      {"a newer version", write("newer.trec", newer), 4, false, "4\r\n", 4, "newer version"},
      {"another program", write("setup.trec", record::encode(of_setup)), 4, false, "4\r\n", 4,
       "recording of setup, not of turtles"},
      {"another class", write("class.trec", record::encode(good)), 4, false, "3\r\n", 3,
       "processor class is 4, this game's is 3"},
      {"another track", write("track.trec", record::encode(good)), 1, true, "4\r\n", 4,
       "no finished race of track 1 over 1 lap"},
      {"goes apart", write("apart.trec", record::encode(apart)), 4, false, "4\r\n", 4,
       "went apart"},
      {"no file", (files / "missing.trec").string(), 4, false, "4\r\n", 4, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::GameDir dir;
    const auto live = drive(dir, {.track = c.track,
                                  .quit = c.quit,
                                  .choice = {Choice::Kind::file, c.file},
                                  .param = c.param,
                                  .processor_class = c.processor_class});
    ASSERT_EQ(live->lines.size(), 1u);
    EXPECT_NE(live->lines[0].find(c.file + ": "), std::string::npos) << live->lines[0];
    EXPECT_NE(live->lines[0].find(c.says), std::string::npos) << live->lines[0];
    EXPECT_NE(live->lines[0].find("without a ghost"), std::string::npos) << live->lines[0];
    // The race ran, alone, and its recording notes no ghost.
    EXPECT_EQ(live->notes, std::vector<Note>{std::nullopt});
    EXPECT_EQ(live->ghost->races().size(), 1u);
    EXPECT_TRUE(live->tables.empty());
    EXPECT_EQ(placed(*live).with_ghost, 0u);
    EXPECT_EQ(without_notes(live->recording.events), live->recording.events);
  }
}

TEST(Ghost, GapsAreToTheHundredthWithTheirSign) {
  struct Case {
    std::int64_t ns;
    const char* text;
  };
  const Case cases[] = {
      {420'000'000, "+0.42"},       {-420'000'000, "-0.42"},   {4'999'999, "0.00"},
      {-4'999'999, "0.00"},         {5'000'000, "+0.01"},      {-5'000'000, "-0.01"},
      {123'454'999'999, "+123.45"}, {-1'000'000'000, "-1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    const Gap gap{1, platform::ghost::hundredths(c.ns)};
    EXPECT_EQ(gap.text(), c.text);
    EXPECT_EQ(gap.behind(), c.text[0] == '+');
    EXPECT_EQ(gap.ahead(), c.text[0] == '-');
  }
}

TEST(Ghost, TheTableMarksTheLapWhereMostTimeWasLost) {
  Race you, ghost;
  you.lap_ns = {10'000'000'000, 21'500'000'000, 31'000'000'000};
  ghost.lap_ns = {10'200'000'000, 20'700'000'000, 30'600'000'000};
  you.end_ns = ghost.end_ns = 1;
  you.finished = ghost.finished = true;
  you.time_cs = 3100;
  ghost.time_cs = 3060;
  const std::vector<std::string> want{
      "Lap        You    Ghost     Gap",
      "1        10.00    10.20   -0.20",
      "2        11.50    10.50   +1.00  most time lost",
      "3         9.50     9.90   -0.40",
      "Time     31.00    30.60   +0.40",
  };
  EXPECT_EQ(platform::ghost::side_by_side(you, ghost), want);
  // A race left before its end: its laps so far, and no time.
  you.finished = false;
  you.lap_ns.resize(1);
  EXPECT_EQ(platform::ghost::side_by_side(you, ghost),
            (std::vector<std::string>{want[0], want[1]}));
}

}  // namespace
