// The window's kept settings: the file's text, its place, reading and
// writing it, fitting a kept window onto today's screens, and the launcher's
// choice for one start.
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "os/file_system.h"
#include "platform/display.h"
#include "sessions/keeper.h"

namespace platform::window {

namespace {

// The leading # makes parse_settings() skip the line, and the newline keeps it apart from the
// first setting.
constexpr std::string_view kHeading = "# The Turtles window as it was last closed.\n";
// A bound on the numbers: no screen is this large, and sums stay in an int.
constexpr int kLargest = 1 << 20;
// Far more than the file's few lines: a larger one is not the window's.
constexpr std::size_t kLargestFile = 1 << 12;

// The whole of s must be the number: empty text, a leading space or plus sign, and trailing
// characters as in "12px" are refused, like a value outside least..most.
std::optional<int> number(std::string_view s, int least, int most) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v < least || v > most) return std::nullopt;
  return v;
}

// The shared area in pixels, 0 for areas that are apart or merely touch. The product is taken in
// long long because two sides near kLargest overflow an int.
long long overlap(const Area& a, const Area& b) {
  const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

// The keys written here must match the table in parse_settings(), which refuses an unknown key as
// well as a missing one.
std::string format_settings(const Placement& p) {
  std::ostringstream out;
  out << kHeading << "x=" << p.window.x << "\ny=" << p.window.y << "\nwidth=" << p.window.w
      << "\nheight=" << p.window.h << "\nfullscreen=" << (p.fullscreen ? 1 : 0) << "\n";
  return out.str();
}

// Strict, so that a damaged file is dropped whole rather than half used: each line that is not
// empty or a comment must hold a known key, once, with a number in its range, and no key may be
// missing. The order of the lines is free.
std::optional<Placement> parse_settings(std::string_view text, std::string& error) {
  Placement p;
  struct Field {
    std::string_view key;
    int least, most;
    int* to;
    bool seen = false;
  };
  // The table stores through int pointers, so the flag is read as an int and turned into
  // p.fullscreen at the end.
  int fullscreen = 0;
  Field fields[] = {{"x", -kLargest, kLargest, &p.window.x},
                    {"y", -kLargest, kLargest, &p.window.y},
                    {"width", display::kLeastWidth, kLargest, &p.window.w},
                    {"height", display::kLeastHeight, kLargest, &p.window.h},
                    {"fullscreen", 0, 1, &fullscreen}};
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline still counts. It needs its own case: npos + 1 wraps to 0, and
    // the same text would be read again without end.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    Field* field = nullptr;
    for (Field& f : fields)
      if (eq != std::string_view::npos && line.substr(0, eq) == f.key) field = &f;
    // A line without '=' has no field by now, so eq + 1 is not used for it.
    const auto v =
        field != nullptr ? number(line.substr(eq + 1), field->least, field->most) : std::nullopt;
    // An unknown key has left v empty, so field is not null where seen is read.
    if (!v || field->seen) {
      error = "line " + std::to_string(line_number) + " is not understood";
      return std::nullopt;
    }
    *field->to = *v;
    field->seen = true;
  }
  for (const Field& f : fields)
    if (!f.seen) {
      error = "it has no " + std::string(f.key);
      return std::nullopt;
    }
  p.fullscreen = fullscreen == 1;
  return p;
}

namespace {

// The folder the window's settings are kept in; empty when there is none.
std::string settings_folder() {
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/turtles";
}

// The folder a file is in; none for a file in the current folder.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash != std::string::npos ? path.substr(0, slash) : std::string();
}

// Writes text whole into path, its folders made when missing; on failure, the
// warning line of what it holds.
bool keep_text(const std::string& path, const std::string& text, const char* what,
               std::string& warning) {
  const std::string folder = folder_of(path);
  // A bare file name has no folder to make. The error is kept as a number, 0 for success, so that
  // one warning serves both steps.
  int error = folder.empty() ? 0 : os::make_folders(folder);
  if (error == 0)
    error = os::write_file(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (error == 0) return true;
  warning = sessions::cannot_keep(what, folder, error);
  return false;
}

}  // namespace

// An empty path stands for nowhere to keep settings; loading and saving both take it and do
// nothing, without a warning.
std::string settings_path() {
  const std::string folder = settings_folder();
  return folder.empty() ? folder : folder + "/window";
}

std::string ghost_settings_path() {
  const std::string folder = settings_folder();
  return folder.empty() ? folder : folder + "/ghost";
}

// An empty result means no ghost is set. A missing file gives it silently, since save_ghost()
// stores no ghost as no file; other failures and damaged contents also set the warning.
std::string load_ghost(const std::string& path, std::string& warning) {
  if (path.empty()) return {};
  std::vector<std::uint8_t> bytes;
  if (const int failed = os::read_file(path, kLargestFile, bytes); failed != 0) {
    if (failed != ENOENT)
      warning = "Ignoring the ghost setting " + path + ": " + std::strerror(failed);
    return {};
  }
  std::string ghost(bytes.begin(), bytes.end());
  // Takes off the one newline save_ghost() adds. An empty file then matches neither accepted form
  // and is reported as damaged.
  if (ghost.ends_with('\n')) ghost.pop_back();
  if (ghost != kBestGhost && !ghost.starts_with('/')) {
    warning = "Ignoring the damaged ghost setting " + path;
    return {};
  }
  return ghost;
}

bool save_ghost(const std::string& path, const std::string& ghost, std::string& warning) {
  if (path.empty()) return false;
  if (!ghost.empty()) return keep_text(path, ghost + "\n", "the ghost setting", warning);
  // Clearing the setting removes the file, and one that was already gone counts as success.
  const int error = os::remove(path);
  if (error == 0 || error == ENOENT) return true;
  warning = sessions::cannot_keep("the ghost setting", folder_of(path), error);
  return false;
}

std::optional<Placement> load_settings(const std::string& path, std::string& warning) {
  if (path.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // Breaking out of the switch leads to the shared "damaged" warning with the reason in error; a
  // missing file and other read failures return from within.
  switch (const int failed = os::read_file(path, kLargestFile, bytes)) {
    case 0:
      if (auto p = parse_settings(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        return p;
      break;
    case ENOENT:
      return std::nullopt;
    // A folder in its place, or something far larger than the file.
    case EISDIR:
      error = "it cannot be read";
      break;
    case EFBIG:
      error = "it is too large";
      break;
    default:
      warning = "Ignoring the window settings " + path + ": " + std::strerror(failed);
      return std::nullopt;
  }
  warning = "Ignoring the damaged window settings " + path + " (" + error + ")";
  return std::nullopt;
}

bool save_settings(const std::string& path, const Placement& p, std::string& warning) {
  return !path.empty() && keep_text(path, format_settings(p), "the window settings", warning);
}

// Picks the screen that shares the most pixels with the window, the earlier one on a tie. A window
// 800 wide at x = 1800 over two 1920-wide screens side by side overlaps them by 120 and 680, so it
// goes to the second and moves to x = 1920.
Area fit_to_screens(Area kept, std::span<const Area> usable) {
  if (usable.empty()) return kept;
  const Area* on = nullptr;
  long long most = 0;
  for (const Area& s : usable)
    if (const long long o = overlap(kept, s); o > most) {
      most = o;
      on = &s;
    }
  const Area& s = on != nullptr ? *on : usable.front();
  Area a = kept;
  // The upper bound is raised to the least size for a smaller screen, as std::clamp needs its
  // bounds in order.
  a.w = std::clamp(a.w, display::kLeastWidth, std::max(display::kLeastWidth, s.w));
  a.h = std::clamp(a.h, display::kLeastHeight, std::max(display::kLeastHeight, s.h));
  // No screen shows any of the window, so its old position means nothing and it is centred on the
  // first.
  if (on == nullptr) {
    a.x = s.x + (s.w - a.w) / 2;
    a.y = s.y + (s.h - a.h) / 2;
  }
  // On a screen 1920 wide from 0, an 800-wide window at 1500 moves to 1120. One wider than the
  // screen is held to the left edge.
  a.x = std::clamp(a.x, s.x, std::max(s.x, s.x + s.w - a.w));
  a.y = std::clamp(a.y, s.y, std::max(s.y, s.y + s.h - a.h));
  return a;
}

// Later steps override earlier ones: the kept or first placement, then a size asked for, then a
// fullscreen choice. Fitting comes last, so that whichever window results lands on a screen.
Placement opening(const std::optional<Placement>& kept, const WindowStart& choice,
                  std::span<const Area> usable) {
  const Area primary = usable.empty() ? Area{0, 0, 1280, 1024} : usable.front();
  Placement p;
  if (kept) {
    p = *kept;
  } else {
    const display::Size first = display::first_window_size(primary.w, primary.h);
    p.window = {primary.x + (primary.w - first.w) / 2, primary.y + (primary.h - first.h) / 2,
                first.w, first.h};
  }
  if (choice.width) {
    // A size asked for is centred where the window would be.
    const int cx = p.window.x + p.window.w / 2, cy = p.window.y + p.window.h / 2;
    // A kept 800x600 at (100, 100) has its centre at (500, 400), so 640x480 opens at (180, 160).
    // The height is read whenever a width is set: the two must be given together.
    p.window = {cx - *choice.width / 2, cy - *choice.height / 2, *choice.width, *choice.height};
    p.fullscreen = false;
  }
  if (choice.fullscreen) p.fullscreen = *choice.fullscreen;
  p.window = fit_to_screens(p.window, usable);
  return p;
}

}  // namespace platform::window

namespace platform {

std::string kept_ghost(std::string& warning) {
  return window::load_ghost(window::ghost_settings_path(), warning);
}

// The result of the save is dropped, so a failure reaches the caller through the warning.
void keep_ghost(const std::string& ghost, std::string& warning) {
  window::save_ghost(window::ghost_settings_path(), ghost, warning);
}

}  // namespace platform
