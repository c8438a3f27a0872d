// The window's kept settings: the file's text read back, damaged files
// refused with the reason, the file written and read in a scratch folder, a
// kept window fitted onto the screens there are now, and how the window opens
// from what was kept and what this start asks.
#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace platform::window;
namespace fs = std::filesystem;

TEST(WindowSettings, TheTextReadsBackAsWritten) {
  // The two placements differ in every field, with a negative origin in the second and both values
  // of the fullscreen flag, so that a lost sign or a dropped flag shows as a difference.
  for (const Placement& p :
       {Placement{{200, 150, 900, 600}, false}, Placement{{-1700, -20, 1280, 960}, true}}) {
    std::string error;
    const auto back = parse_settings(format_settings(p), error);
    // Ends the test here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, p);
  }
}

TEST(WindowSettings, ADamagedTextIsRefusedWithItsReason) {
  const std::string whole = "x=1\ny=2\nwidth=900\nheight=600\nfullscreen=0\n";
  struct Case {
    std::string text, reason;
  };
  // A missing key is reported by its name, a bad line by its number counted from 1. Width 100 is a
  // well-formed number refused for its value, and a second x is refused even after a complete
  // text. The NUL case gives its length, 5, because a string built from the bare literal would end
  // at the NUL. substr(4) drops "x=1\n" from the whole text, so that the replaced x is not also a
  // repeated one.
  const Case cases[] = {
      {"", "it has no x"},
      {"x=1\ny=2\nwidth=900\nheight=600\n", "it has no fullscreen"},
      {"x=1\ny=2\nwidth=9OO\nheight=600\nfullscreen=0\n", "line 3 is not understood"},
      {"x=1\ny=2\nwidth=100\nheight=600\nfullscreen=0\n", "line 3 is not understood"},
      {"x=1\ny=2\nwidth=900\nheight=600\nfullscreen=2\n", "line 5 is not understood"},
      {whole + "x=5\n", "line 6 is not understood"},
      {"colour=blue\n" + whole, "line 1 is not understood"},
      {std::string("x=1\0\n", 5) + whole.substr(4), "line 1 is not understood"},
      {"x=99999999999\n" + whole.substr(4), "line 1 is not understood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(parse_settings(c.text, error).has_value());
    EXPECT_EQ(error, c.reason);
  }
  std::string error;
  EXPECT_TRUE(parse_settings("# a comment\n\n" + whole, error).has_value()) << error;
}

// Gives each test a scratch folder named by the process id, so that runs side by side do not meet.
// After SetUp neither the folder nor its "turtles" subfolder exists: a test that needs them makes
// them, or has save_settings do it.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("window-settings-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    path_ = (dir_ / "turtles" / "window").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsFile, NoFileIsNoPlacementAndNoWarning) {
  std::string warning;
  EXPECT_FALSE(load_settings(path_, warning).has_value());
  EXPECT_EQ(warning, "");
}

TEST_F(SettingsFile, ASavedPlacementIsLoadedWithItsFolderMade) {
  const Placement p{{10, 20, 900, 600}, true};
  std::string warning;
  ASSERT_TRUE(save_settings(path_, p, warning));
  EXPECT_EQ(warning, "");
  // Compares the optional itself with the placement: an empty one is unequal to any value, so a
  // failed load fails here without being dereferenced.
  EXPECT_EQ(load_settings(path_, warning), p);
  EXPECT_EQ(warning, "");
  // Nothing but the file: no temporary one beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "turtles"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"window"});
}

TEST_F(SettingsFile, ADamagedOrUnreadableFileGivesOneWarningLine) {
  struct Case {
    // A plain function pointer, which the lambdas convert to only because they capture nothing;
    // the path is therefore passed in.
    void (*make)(const std::string& path);
    std::string warning;
  };
  // The first text breaks off inside its third line, which is refused by number. The second ends
  // cleanly after y, so the first key it lacks is named, though height and fullscreen are missing
  // too. The third puts a folder where the file should be.
  const Case cases[] = {
      {[](const std::string& path) { std::ofstream(path) << "x=1\ny=2\nwid"; },
       "Ignoring the damaged window settings PATH (line 3 is not understood)"},
      {[](const std::string& path) { std::ofstream(path) << "x=1\ny=2\n"; },
       "Ignoring the damaged window settings PATH (it has no width)"},
      {[](const std::string& path) { fs::create_directory(path); },
       "Ignoring the damaged window settings PATH (it cannot be read)"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder: the file left by the case before would stop
    // create_directory from making a folder of the same name.
    fs::remove_all(dir_ / "turtles");
    fs::create_directories(dir_ / "turtles");
    c.make(path_);
    std::string warning;
    EXPECT_FALSE(load_settings(path_, warning).has_value());
    std::string want = c.warning;
    // The scratch path is known only at run time, so the table holds the four letters PATH in its
    // place.
    want.replace(want.find("PATH"), 4, path_);
    EXPECT_EQ(warning, want);
  }
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenIsNotHalfWritten) {
  // A file where the folder should be: no user, root neither, can write there.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "turtles") << "a file";
  std::string warning;
  EXPECT_FALSE(save_settings(path_, Placement{{0, 0, 640, 480}, false}, warning));
  EXPECT_EQ(warning, "Cannot keep the window settings in " + (dir_ / "turtles").string() +
                         ": Not a directory");
  // The file in the way must come through the failed save with its content unchanged.
  std::ifstream in(dir_ / "turtles");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "a file");
}

TEST(WindowSettings, AKeptWindowIsFittedOntoTheScreensThereAre) {
  const std::vector<Area> two{{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  const std::vector<Area> one{{0, 0, 1366, 768}};
  struct Case {
    const char* what;
    Area kept;
    const std::vector<Area>& screens;
    Area fitted;
  };
  // Across both screens, x runs from 1700 to 2600: 220 columns lie on the first and 680 on the
  // second, so x moves to 1920 and y stays. With the second screen gone nothing overlaps, and the
  // window is centred: (1366 - 900) / 2 = 233 and (768 - 600) / 2 = 84. Off the bottom-right it
  // moves only as far as it must: 1366 - 900 = 466 and 768 - 600 = 168.
  const Case cases[] = {
      {"inside a screen: as it was", {200, 150, 900, 600}, two, {200, 150, 900, 600}},
      {"on the second screen", {2000, 30, 900, 600}, two, {2000, 30, 900, 600}},
      {"across both: onto the one it overlaps most",
       {1700, 100, 900, 600},
       two,
       {1920, 100, 900, 600}},
      {"the second screen gone: centred on the first",
       {2000, 30, 900, 600},
       one,
       {233, 84, 900, 600}},
      {"larger than the screen: as large as it", {100, 100, 1600, 1200}, one, {0, 0, 1366, 768}},
      {"partly off the top-left: moved in", {-100, -50, 900, 600}, one, {0, 0, 900, 600}},
      {"partly off the bottom-right: moved in", {1000, 500, 900, 600}, one, {466, 168, 900, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fit_to_screens(c.kept, c.screens), c.fitted);
  }
}

TEST(WindowSettings, TheWindowOpensAsKeptElseAtItsFirstSizeThenAsThisStartAsks) {
  const std::vector<Area> small{{0, 0, 1366, 768}};
  const std::optional<Placement> none;
  const Placement kept{{200, 100, 900, 600}, true};
  platform::WindowStart sized;
  sized.width = 800;
  sized.height = 500;
  platform::WindowStart windowed;
  // An explicit false is not the same as leaving the field alone: an untouched WindowStart keeps
  // the kept window's fullscreen, while this one turns it off.
  windowed.fullscreen = false;
  platform::WindowStart full;
  full.fullscreen = true;
  struct Case {
    const char* what;
    std::optional<Placement> kept;
    platform::WindowStart choice;
    Placement opens;
  };
  // The first size, 960x720, is centred at (1366 - 960) / 2 = 203 and (768 - 720) / 2 = 24. The
  // kept window's centre is (200 + 450, 100 + 300) = (650, 400), so 800x500 around it starts at
  // (250, 150); asking for a size also drops the kept fullscreen. Asking only for windowed or
  // fullscreen changes the flag and leaves the rectangle.
  const Case cases[] = {
      {"nothing kept: the first size, centred", none, {}, {{203, 24, 960, 720}, false}},
      {"kept", kept, {}, kept},
      {"a size asked for: windowed, centred where the window was",
       kept,
       sized,
       {{250, 150, 800, 500}, false}},
      {"windowed asked for", kept, windowed, {{200, 100, 900, 600}, false}},
      {"fullscreen asked for", none, full, {{203, 24, 960, 720}, true}},
      {"a size larger than the screen",
       none,
       [] {
         platform::WindowStart c;
         c.width = 4000;
         c.height = 3000;
         return c;
       }(),
       {{0, 0, 1366, 768}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(opening(c.kept, c.choice, small), c.opens);
  }
}

TEST(WindowSettings, TheFileLivesInTheConfigFolder) {
  struct Case {
    const char *config, *home, *path;
  };
  // A null stands for a variable that is unset. With neither variable there is no folder to use,
  // and the path is empty.
  const Case cases[] = {
      {"/c", "/h", "/c/turtles/window"},
      {"relative", "/h", "/h/.config/turtles/window"},  // a relative value is ignored
      {nullptr, "/h", "/h/.config/turtles/window"},
      {nullptr, nullptr, ""},
  };
  const char* home = std::getenv("HOME");
  // Copied before the loop, because setenv and unsetenv may invalidate the pointer getenv
  // returned.
  const std::string saved = home != nullptr ? home : "";
  for (const Case& c : cases) {
    // The last argument, 1, makes setenv replace the value left by the case before.
    c.config != nullptr ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(settings_path(), c.path);
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
