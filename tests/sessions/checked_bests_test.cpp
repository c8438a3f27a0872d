// The bests a new build plays again: each best of another build is played
// once, what was found is kept and read back by the same build, a file of
// another build (or a damaged one) has them played again, one that went apart
// stays listed with its maker, and a file that cannot be kept costs one line
// and has them played again at the next start.
#include "sessions/checked_bests.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "game_dir.h"
#include "sessions/folder.h"

namespace {

namespace record = platform::record;
namespace sessions = platform::sessions;
using sessions::BestState;

record::Recording best(int track, std::uint32_t cs, const char* build) {
  record::Recording r;
  r.start = {"turtles", build, 4, 0, true};
  r.events = {{10, record::Kind::series, track, 3, {cs}}};
  r.calls = 10;
  return r;
}

std::tm at(int minute) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mday = 1;
  t.tm_min = minute;
  return t;
}

struct Fixture {
  testing_support::GameDir dir{false};
  sessions::FilesFolder folder{dir.path().string()};
  Fixture() {
    // Track 1 by this build, track 2 by an old one that still reproduces,
    // track 3 by an old one that does not.
    EXPECT_EQ(sessions::keep(folder, best(1, 3000, "new"), at(1)), "");
    EXPECT_EQ(sessions::keep(folder, best(2, 3000, "old"), at(2)), "");
    EXPECT_EQ(sessions::keep(folder, best(3, 3000, "old"), at(3)), "");
  }
  std::map<int, BestState> states(const std::string& build = "new") const {
    std::map<int, BestState> out;
    for (const auto& b : sessions::checked_bests(folder, build)) out[b.best.track] = b.state;
    return out;
  }
};

// Played again: whether it reproduces, counting each play.
struct Plays {
  std::vector<std::string> played;
  bool operator()(const std::string& name) {
    played.push_back(name);
    return name.find("track3") == std::string::npos;
  }
};

TEST(CheckedBests, ANewBuildPlaysTheOthersOnceAndKeepsWhatItFound) {
  Fixture f;
  EXPECT_EQ(f.states(),
            (std::map<int, BestState>{
                {1, BestState::reproduces}, {2, BestState::unchecked}, {3, BestState::unchecked}}));
  EXPECT_TRUE(sessions::bests_to_check(f.folder, "new"));
  Plays plays;
  EXPECT_EQ(sessions::check_bests(f.folder, "new", std::ref(plays)), "");
  EXPECT_EQ(plays.played.size(), 2u);
  const std::map<int, BestState> found{
      {1, BestState::reproduces}, {2, BestState::reproduces}, {3, BestState::differs}};
  EXPECT_EQ(f.states(), found);
  EXPECT_FALSE(sessions::bests_to_check(f.folder, "new"));
  // The one that went apart is listed with its maker.
  for (const auto& b : sessions::checked_bests(f.folder, "new")) {
    if (b.best.track != 3) continue;
    EXPECT_EQ(sessions::state_words(b), "does not reproduce on this build (made by old)");
  }
  // Another build finds nothing of its own there.
  EXPECT_EQ(f.states("newer"),
            (std::map<int, BestState>{
                {1, BestState::unchecked}, {2, BestState::unchecked}, {3, BestState::unchecked}}));
}

TEST(CheckedBests, AFileNotOfThisBuildHasThemPlayedAgain) {
  for (const char* text : {"", "build old\nreproduces x\n", "\xff\xfe garbage", "build new"}) {
    SCOPED_TRACE(text);
    Fixture f;
    f.dir.write(sessions::kCheckedFile, text);
    EXPECT_EQ(f.states()[2], BestState::unchecked);
    EXPECT_TRUE(sessions::bests_to_check(f.folder, "new"));
  }
}

// A folder that keeps nothing new.
class Refusing : public sessions::FilesFolder {
 public:
  using FilesFolder::FilesFolder;
  int write(const std::string&, std::span<const std::uint8_t>) override { return EROFS; }
};

TEST(CheckedBests, WhatCannotBeKeptIsOneLineAndTheyArePlayedAgainNextTime) {
  Fixture f;
  Refusing refusing(f.dir.path().string());
  Plays plays;
  EXPECT_EQ(sessions::check_bests(refusing, "new", std::ref(plays)),
            "Cannot keep what the bests' check found in " + f.dir.path().string() +
                ": Read-only file system");
  EXPECT_TRUE(sessions::bests_to_check(f.folder, "new"));
  EXPECT_EQ(f.states()[3], BestState::unchecked);
}

}  // namespace
