// The PC keyboard as the window system's keys and text give it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace platform::window {

// A key as the BIOS buffers it: an ordinary key's character, or character 0 and
// the scan code of an extended key.
struct PcKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// Alt+Enter and F11: keys of the window (fullscreen), never of the program.
bool is_window_key(const SDL_Keysym& key);

// The PC key of a key press, or nothing when the key gives nothing or gives
// its character through text input instead (so it never arrives twice).
std::optional<PcKey> key_from_press(const SDL_Keysym& key);

// The PC key of one byte of text input: printable ASCII only. pressed: the
// physical key that produced it, for its scan code.
std::optional<PcKey> key_from_text(char byte, SDL_Scancode pressed);

}  // namespace platform::window
