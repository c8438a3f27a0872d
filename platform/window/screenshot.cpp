// Screenshots of the window (screenshot.h): the folder found as the desktop's
// user directories name it, the file named as every host names a screenshot
// (sessions/names.h) and made new beside any earlier ones.
#include "screenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "os/file_system.h"
#include "png/screenshot_png.h"
#include "sessions/keeper.h"
#include "sessions/names.h"

namespace platform::window {

namespace {

namespace fs = std::filesystem;

// Far larger than any user-dirs.dirs.
constexpr std::size_t kLargestUserDirs = 1 << 16;

// Builds the path of a new PNG and writes the encoded picture there. The folder comes from a chain
// of fallbacks, environment first, then the user's configuration, then a path under the home
// directory; each step yields nothing when its value is unusable, which lets the next one try. The
// saving step encodes before it touches the disk, and reports any failure as one line of text.
std::optional<fs::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// A value of user-dirs.dirs: "$HOME/Pictures" or "/absolute/path", quoted as
// the shell quotes it. Nothing for any other form.
std::optional<fs::path> user_dir_value(std::string_view v, const fs::path& home_dir) {
  if (v.size() < 2 || v.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i] == '"') {
      if (text.starts_with("$HOME")) {
        // What follows the five characters of $HOME must be empty or start with a slash, so
        // "$HOMEX/a" is refused. The slash is dropped before joining, because joining an absolute
        // path would replace home_dir.
        const std::string rest = text.substr(5);
        if (!rest.empty() && rest.front() != '/') return std::nullopt;
        return rest.empty() ? home_dir : home_dir / rest.substr(1);
      }
      if (text.starts_with('/')) return fs::path(text);
      return std::nullopt;
    }
    // A backslash is skipped and the next character taken as it is, so an escaped quote doesn't
    // end the value.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    text += v[i];
  }
  return std::nullopt;
}

std::optional<fs::path> pictures_from_user_dirs(const fs::path& home_dir) {
  const fs::path config = absolute_from_env("XDG_CONFIG_HOME").value_or(home_dir / ".config");
  std::vector<std::uint8_t> bytes;
  os::read_file((config / "user-dirs.dirs").string(), kLargestUserDirs, bytes);
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::optional<fs::path> found;
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!rest.empty()) {
    std::string_view l = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(l.size() + 1, rest.size()));
    l.remove_prefix(std::min(l.find_first_not_of(" \t"), l.size()));
    // As the shell reads it, the last setting wins.
    if (l.starts_with(kKey))
      if (auto dir = user_dir_value(l.substr(kKey.size()), home_dir)) found = dir;
  }
  return found;
}

}  // namespace

fs::path screenshot_folder() {
  const fs::path home_dir = os::home_folder();
  if (auto dir = absolute_from_env("XDG_PICTURES_DIR")) return *dir / "Turtles";
  if (auto dir = pictures_from_user_dirs(home_dir)) return *dir / "Turtles";
  return home_dir / "Pictures" / "Turtles";
}

std::string save_screenshot(const Machine& m, std::string_view program) {
  const fs::path folder = screenshot_folder();
  const auto failed = [&](const std::string& why) {
    return "Cannot keep the screenshot in " + folder.string() + ": " + why;
  };
  const std::vector<std::uint8_t> png = screenshot_png(m);
  if (png.empty()) return failed("the picture could not be encoded");
  if (const int error = os::make_folders(folder.string()); error != 0)
    return sessions::cannot_keep("the screenshot", folder.string(), error);
  // A name of its own: the first of name, name-2, name-3, ... not taken yet.
  const std::tm local = sessions::local_time(std::time(nullptr));
  for (int n = 1; n < 1000; ++n) {
    const std::string file =
        (folder / sessions::screenshot_name(std::string(program), local, n)).string();
    if (os::exists(file)) continue;
    const int error = os::write_file(file, png);
    return error == 0 ? std::string()
                      : sessions::cannot_keep("the screenshot", folder.string(), error);
  }
  return failed("every name for this second is taken");
}

}  // namespace platform::window
