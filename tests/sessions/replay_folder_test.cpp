// The folder a replay runs in, laid out by one rule on every host, in either
// kind of folder: exactly the game folder's run-time files and a param.dat of
// the recorded class, whatever the game folder and the replay's folder held.
#include "sessions/replay_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "game_dir.h"
#include "told_folder.h"

namespace {

namespace fs = std::filesystem;
namespace record = platform::record;
namespace sessions = platform::sessions;
using testing_support::GameDir;

std::map<std::string, std::string> files_in(const GameDir& dir, const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    files[name] = dir.read((folder.filename() / name).string());
  }
  return files;
}

TEST(ReplayFolder, HoldsTheRuntimeFilesAndTheRecordedClassInEitherKindOfFolder) {
  struct Case {
    const char* what;
    int processor_class;
    bool trip_missing;
    std::map<std::string, std::string> want;
  };
  const Case cases[] = {
      {"class 4",
       4,
       false,
       {{"egavga.bgi", "driver"}, {"lcom.chr", "lcom"}, {"trip.chr", "trip"}, {"param.dat", "4"}}},
      {"no class, a font missing from the game folder",
       0,
       true,
       {{"egavga.bgi", "driver"}, {"lcom.chr", "lcom"}, {"param.dat", ""}}},
  };
  for (const Case& c : cases) {
    for (const bool page : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (page ? ", the page's folder" : ", the desktop's"));
      GameDir dir(false);
      dir.write("egavga.bgi", "driver");
      dir.write("lcom.chr", "lcom");
      if (!c.trip_missing) dir.write("trip.chr", "trip");
      // The player's own files stay the player's.
      dir.write("param.dat", "5");
      fs::create_directory(dir / "recordings");
      fs::create_directory(dir / "replay");
      // What an earlier replay left.
      dir.write("replay/trip.chr", "old trip");
      dir.write("replay/param.dat", "3");
      dir.write("replay/score.txt", "left by a program");

      sessions::FilesFolder game(dir.path().string());
      sessions::FilesFolder files((dir / "replay").string());
      int told = 0;
      sessions_test::ToldFolder watched(files, [&](const std::string&) { ++told; });
      sessions::Folder& replay = page ? static_cast<sessions::Folder&>(watched) : files;
      record::Recording r;
      r.start.processor_class = c.processor_class;
      EXPECT_EQ(sessions::lay_out_replay(game, replay, r), "");
      EXPECT_EQ(files_in(dir, dir / "replay"), c.want);
      EXPECT_EQ(dir.read("param.dat"), "5");
      // Three removed, and what was written.
      EXPECT_EQ(told, page ? 3 + static_cast<int>(c.want.size()) : 0);
    }
  }
}

TEST(ReplayFolder, ThatCannotBeMadeSaysWhy) {
  GameDir dir(false);
  dir.write("replay", "a file");
  sessions::FilesFolder game(dir.path().string());
  sessions::FilesFolder replay((dir / "replay").string());
  EXPECT_EQ(sessions::lay_out_replay(game, replay, record::Recording{}),
            "cannot make the folder " + replay.path() + " for the replay: Not a directory");
}

}  // namespace
