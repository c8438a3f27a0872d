// Where F12's screenshots go: the pictures folder as the environment and the
// desktop's user-dirs.dirs name it, in a scratch home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "game_dir.h"
#include "screenshot.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* what;
  std::optional<std::string> pictures_env;  // XDG_PICTURES_DIR, "~" for the home
  std::optional<std::string> user_dirs;     // the file's text
  bool config_home = false;                 // the file in XDG_CONFIG_HOME, not ~/.config
  std::string want;                         // under the home, "/" for an absolute path
};

const Case kCases[] = {
    {"nothing set", {}, {}, false, "Pictures/Turtles"},
    {"the environment", "/srv/shots", {}, false, "/srv/shots/Turtles"},
    {"the environment before the file", "/srv/shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false,
     "/srv/shots/Turtles"},
    {"a relative folder in the environment is no folder", "shots", {}, false, "Pictures/Turtles"},
    {"the file, under the home",
     {},
     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
     false,
     "Bilder/Turtles"},
    {"the file in XDG_CONFIG_HOME",
     {},
     "XDG_PICTURES_DIR=\"$HOME/Images\"\n",
     true,
     "Images/Turtles"},
    {"the file, an absolute folder",
     {},
     "XDG_PICTURES_DIR=\"/media/pics\"\n",
     false,
     "/media/pics/Turtles"},
    {"the file, the home itself", {}, "XDG_PICTURES_DIR=\"$HOME\"\n", false, "Turtles"},
    {"the file, quoted characters",
     {},
     "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\\\ 1\"\n",
     false,
     "My \"Pics\" \\ 1/Turtles"},
    {"the file, comments, other folders, indented, the last one wins",
     {},
     "# XDG_PICTURES_DIR=\"$HOME/No\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
     "XDG_PICTURES_DIR=\"$HOME/First\"\n  XDG_PICTURES_DIR=\"$HOME/Last\"\n",
     false,
     "Last/Turtles"},
    {"the file, forms it does not know",
     {},
     "XDG_PICTURES_DIR=$HOME/Bare\nXDG_PICTURES_DIR=\"relative\"\n"
     "XDG_PICTURES_DIR=\"$HOMEWARD/x\"\nXDG_PICTURES_DIR=\"$HOME/unclosed\n",
     false,
     "Pictures/Turtles"},
};

// An environment variable set for one case, as it was afterwards.
class Env {
 public:
  Env(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string, because the setenv below may invalidate what getenv returned.
    if (const char* was = std::getenv(name)) was_ = was;
    // No value removes the variable, which is not the same as setting it to an empty one.
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the test passes literals.
  const char* name_;
  std::optional<std::string> was_;
};

TEST(ScreenshotFolder, AsTheEnvironmentAndUserDirsName) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testing_support::GameDir home(false);
    const fs::path config = c.config_home ? home / "config" : home / ".config";
    // Without a text neither the file nor its folder is made, so those cases also cover a missing
    // file.
    if (c.user_dirs) {
      fs::create_directories(config);
      std::ofstream(config / "user-dirs.dirs") << *c.user_dirs;
    }
    // These three last until the end of the loop's body and are undone in reverse order, before
    // the scratch home declared above them goes.
    Env h("HOME", home.path().string());
    Env p("XDG_PICTURES_DIR", c.pictures_env);
    // Unset for the other cases, so that a value from the tester's own session cannot lead the
    // search away from the scratch home.
    Env x("XDG_CONFIG_HOME",
          c.config_home ? std::optional<std::string>(config.string()) : std::nullopt);
    // A wanted "Bilder/Turtles" is looked for under the scratch home, while "/srv/shots/Turtles"
    // stands as it is.
    const fs::path want = c.want.starts_with('/') ? fs::path(c.want) : home.path() / c.want;
    EXPECT_EQ(platform::window::screenshot_folder(), want);
  }
}

}  // namespace
