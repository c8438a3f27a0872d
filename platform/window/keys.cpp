#include "keys.h"

#include "platform/display.h"

namespace platform::window {

bool is_window_key(const SDL_Keysym& key) {
  const unsigned alt = (key.mod & KMOD_ALT) != 0 ? unsigned{kAltKey} : 0U;
  return display::is_fullscreen_key(key.scancode, alt);
}

bool is_screenshot_key(const SDL_Keysym& key) { return key.scancode == SDL_SCANCODE_F12; }

std::optional<PcKey> key_from_press(const SDL_Keysym& key) {
  unsigned modifiers = 0;
  if ((key.mod & KMOD_CTRL) != 0) modifiers |= kCtrlKey;
  if ((key.mod & KMOD_ALT) != 0) modifiers |= kAltKey;
  if ((key.mod & KMOD_NUM) != 0) modifiers |= kNumLock;
  // The key's character in the user's layout, for Ctrl and a letter: SDL's
  // key codes of characters are the characters themselves.
  const char32_t letter = key.sym >= 0 && key.sym < 128 ? static_cast<char32_t>(key.sym) : 0;
  return platform::key_from_press(key.scancode, modifiers, letter);
}

std::optional<PcKey> key_from_text(char byte, SDL_Scancode pressed) {
  return platform::key_from_text(static_cast<unsigned char>(byte), pressed);
}

}  // namespace platform::window
