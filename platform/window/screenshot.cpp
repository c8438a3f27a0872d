// Screenshots of the window (screenshot.h): the folder found as the desktop's
// user directories name it, the file made new beside any earlier ones.
#include "screenshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>

#include "png/screenshot.h"

namespace platform::window {

namespace {

namespace fs = std::filesystem;

// Builds the path of a new PNG and writes the encoded picture there. The folder comes from a chain
// of fallbacks, environment first, then the user's configuration, then a path under the home
// directory; each step yields nothing when its value is unusable, which lets the next one try. The
// saving step encodes before it touches the disk, and reports any failure as one line of text.
std::optional<fs::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// HOME counts only when absolute; otherwise the password entry is asked, and the root directory
// stands in when that has none.
fs::path home() {
  if (auto h = absolute_from_env("HOME")) return *h;
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? fs::path(pw->pw_dir) : fs::path("/");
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
  std::ifstream in(config / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::optional<fs::path> found;
  for (std::string line; std::getline(in, line);) {
    std::string_view l(line);
    // On a blank line the search gives npos, which min() turns into the line's length, so the view
    // just becomes empty.
    l.remove_prefix(std::min(l.find_first_not_of(" \t"), l.size()));
    // As the shell reads it, the last setting wins.
    if (l.starts_with(kKey))
      if (auto dir = user_dir_value(l.substr(kKey.size()), home_dir)) found = dir;
  }
  return found;
}

std::string local_time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  return stamp;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, or the loop would never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

fs::path screenshot_folder() {
  const fs::path home_dir = home();
  if (auto dir = absolute_from_env("XDG_PICTURES_DIR")) return *dir / "Turtles";
  if (auto dir = pictures_from_user_dirs(home_dir)) return *dir / "Turtles";
  return home_dir / "Pictures" / "Turtles";
}

std::string save_screenshot(const Machine& m, std::string_view program) {
  const fs::path folder = screenshot_folder();
  const auto failed = [&](const std::string& why) {
    return "Cannot save the screenshot in " + folder.string() + ": " + why;
  };
  const std::vector<std::uint8_t> png = screenshot_png(m);
  if (png.empty()) return failed("the picture could not be encoded");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failed(error.message());
  // A name of its own: the first of name, name-2, name-3, ... not taken yet.
  const std::string stem = std::string(program) + "-" + local_time_stamp();
  for (int n = 1; n < 1000; ++n) {
    const fs::path file =
        folder / (n == 1 ? stem + ".png" : stem + "-" + std::to_string(n) + ".png");
    // O_EXCL makes the test for an existing file and its creation one step, so another process
    // can't slip in between.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return failed(std::strerror(errno));
    const bool written = write_all(fd, png);
    // Kept now, since close() and unlink() may change errno.
    int why = errno;
    // close() can still report a write error, so success needs both; a failed write's own reason
    // takes precedence.
    const bool closed = ::close(fd) == 0;
    if (closed && written) return {};
    if (written) why = errno;
    // No half-written picture is left under its name.
    ::unlink(file.c_str());
    return failed(std::strerror(why));
  }
  return failed("every name for this second is taken");
}

}  // namespace platform::window
