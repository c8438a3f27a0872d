// The PC keyboard as the window system's keys and text give it, through the
// core's table: SDL's scan codes are the keys' HID usages.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/pc_keyboard.h"

namespace platform::window {

// Alt+Enter and F11: keys of the window (fullscreen), never of the program.
bool is_window_key(const SDL_Keysym& key);
// F12, with any modifiers: the window's screenshot, never the program's key.
bool is_screenshot_key(const SDL_Keysym& key);

// The PC key of a key press, or nothing when the key gives nothing or gives
// its character through text input instead (so it never arrives twice).
std::optional<PcKey> key_from_press(const SDL_Keysym& key);

// The PC key of one byte of text input: printable ASCII only. pressed: the
// physical key that produced it, for its scan code.
std::optional<PcKey> key_from_text(char byte, SDL_Scancode pressed);

}  // namespace platform::window
