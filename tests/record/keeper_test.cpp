// The recordings kept in the game folder: named by date, track, laps and class;
// the last 50 and every personal best kept; a folder or a disk that fails costs
// a warning and leaves no file under a recording's name.
#include "keeper.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "game_dir.h"

namespace {

namespace fs = std::filesystem;
namespace record = platform::record;
namespace sessions = platform::sessions;

constexpr std::time_t kNoon = 1'798'286'400;  // 2026-12-26 12:00:00 UTC

record::Recording series(int track, int laps, int processor_class, std::uint32_t best_cs) {
  record::Recording r;
  r.start = {"turtles", "test", processor_class, 0, true};
  r.events = {{10, record::Kind::series, track, laps, {best_cs + 500, best_cs}}};
  r.calls = 10;
  return r;
}

std::set<std::string> kept(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder / sessions::kFolder))
    names.insert(e.path().filename().string());
  return names;
}

struct KeptRecordings : testing::Test {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  testing_support::GameDir dir{false};
};

TEST_F(KeptRecordings, ARecordingIsNamedByDateTrackLapsAndClass) {
  EXPECT_EQ(sessions::file_name(series(1, 3, 4, 100), kNoon),
            "2026-12-26_120000_track1_3laps_class4");
  EXPECT_EQ(sessions::file_name(series(4, 1, 3, 100), kNoon + 61),
            "2026-12-26_120101_track4_1lap_class3");
  EXPECT_EQ(sessions::keep(dir.path(), series(1, 3, 4, 100), kNoon), "");
  EXPECT_EQ(sessions::keep(dir.path(), series(1, 3, 4, 90), kNoon), "");
  EXPECT_EQ(kept(dir.path()),
            (std::set<std::string>{"2026-12-26_120000_track1_3laps_class4.trec",
                                   "2026-12-26_120000_track1_3laps_class4-2.trec"}));
}

TEST_F(KeptRecordings, TheLastFiftyAndEveryBestAreKept) {
  // The best of track 1 comes first and of track 2 second; sixty slower
  // series of track 1 follow.
  ASSERT_EQ(sessions::keep(dir.path(), series(1, 3, 4, 1000), kNoon), "");
  ASSERT_EQ(sessions::keep(dir.path(), series(2, 3, 4, 3000), kNoon + 1), "");
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(sessions::keep(dir.path(), series(1, 3, 4, 2000 + i), kNoon + 10 + i), "");
  const auto names = kept(dir.path());
  EXPECT_EQ(names.size(), 52u);
  EXPECT_TRUE(names.contains("2026-12-26_120000_track1_3laps_class4.trec"));
  EXPECT_TRUE(names.contains("2026-12-26_120001_track2_3laps_class4.trec"));
  EXPECT_FALSE(names.contains("2026-12-26_120019_track1_3laps_class4.trec"));  // the 10th slow one
  EXPECT_TRUE(names.contains("2026-12-26_120020_track1_3laps_class4.trec"));   // the 11th
  // Another class and another number of laps are bests of their own.
  ASSERT_EQ(sessions::keep(dir.path(), series(1, 3, 5, 5000), kNoon + 100), "");
  ASSERT_EQ(sessions::keep(dir.path(), series(1, 2, 4, 5000), kNoon + 101), "");
  const auto bests = sessions::bests(dir.path());
  ASSERT_EQ(bests.size(), 4u);
  for (const sessions::Kept& b : bests) {
    const std::uint32_t want = b.track == 2                            ? 3000
                               : b.processor_class == 5 || b.laps == 2 ? 5000
                                                                       : 1000;
    EXPECT_EQ(b.best_cs, want) << b.file;
  }
}

TEST_F(KeptRecordings, AFolderThatCannotBeMadeCostsAWarningOnly) {
  dir.write(sessions::kFolder, "a file where the folder should be");
  const std::string warning = sessions::keep(dir.path(), series(1, 3, 4, 100), kNoon);
  EXPECT_NE(warning.find("cannot keep the recording in"), std::string::npos) << warning;
  EXPECT_EQ(dir.read(sessions::kFolder), "a file where the folder should be");
}

TEST_F(KeptRecordings, AFullDiskLeavesNoFileUnderTheRecordingsName) {
  // A file size limit fails the write partway, as a full disk does.
  const fs::path folder = dir.path() / sessions::kFolder;
  fs::create_directories(folder);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string warning = sessions::keep(dir.path(), series(1, 3, 4, 100), kNoon);
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(warning.find("cannot keep the recording"), std::string::npos) << warning;
  EXPECT_NE(warning.find("File too large"), std::string::npos) << warning;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
