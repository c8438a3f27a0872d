// The window's size, place and fullscreen state, kept for the player between
// starts in a small text file, $XDG_CONFIG_HOME/turtles/window (by default
// ~/.config/turtles/window), written when the window closes unless the start
// asked for a size or a state of its own (WindowStart, window/window_host.h).
// No SDL here: the window's opening (window_screen.cpp) hands in the screens.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "window/window_host.h"

namespace platform::window {

// A rectangle of the desktop, in window coordinates.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Area&) const = default;
};

// How the window stands: its windowed size and place, and whether it is
// fullscreen (covering the screen its windowed place is on).
struct Placement {
  Area window;
  bool fullscreen = false;
  bool operator==(const Placement&) const = default;
};

// The file's text and back. A text that is not a whole placement gives
// nullopt, with why in error.
std::string format_settings(const Placement& p);
std::optional<Placement> parse_settings(std::string_view text, std::string& error);

// The file's path from the environment; empty when there is no place for it
// (neither an absolute XDG_CONFIG_HOME nor HOME).
std::string settings_path();

// The kept placement; nullopt when there is none. A file that cannot be read
// or is damaged gives nullopt and a warning line naming it.
std::optional<Placement> load_settings(const std::string& path, std::string& warning);
// Writes the file whole (a new file renamed over the old), making its folder;
// false when it cannot, with a warning line naming the file and why.
bool save_settings(const std::string& path, const Placement& p, std::string& warning);

// The ghost the game's races are raced beside, kept for the player beside the
// window's placement, in $XDG_CONFIG_HOME/turtles/ghost: "best", or a
// recording's absolute path; no file when there is none (window_host.h).
// Empty when there is no place for it.
std::string ghost_settings_path();
// The kept ghost; empty when there is none. A damaged file gives none and a
// warning line naming it.
std::string load_ghost(const std::string& path, std::string& warning);
// Keeps the ghost (empty: none, and the file goes); false when it cannot,
// with a warning line naming the file and why.
bool save_ghost(const std::string& path, const std::string& ghost, std::string& warning);

// A kept window on the screens there are now (their usable areas, the first
// the primary): on the screen it overlaps most, else centred on the first;
// no larger than that screen's usable area, nor smaller than the least window,
// and moved inside it.
Area fit_to_screens(Area kept, std::span<const Area> usable);

// How the window opens: as kept, else at its first size centred on the
// primary screen; then as chosen for this start; fitted to the screens.
Placement opening(const std::optional<Placement>& kept, const WindowStart& choice,
                  std::span<const Area> usable);

}  // namespace platform::window
