// Screenshots of the window: the PNG of what the monitor shows
// (png/screenshot_png.h), saved as a new file in the player's pictures folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {
class Machine;
}

namespace platform::window {

// Where screenshots go: Turtles in the pictures folder, which XDG_PICTURES_DIR
// names in the environment or else in the user's user-dirs.dirs; ~/Pictures
// without either.
std::filesystem::path screenshot_folder();

// Saves the monitor's picture as a new PNG in the folder (made when missing),
// named after the program and the local time; a file already there is never
// written over. An empty string, or the line that says why it was not saved.
std::string save_screenshot(const Machine& m, std::string_view program);

}  // namespace platform::window
