#include "keys.h"

#include <string_view>

namespace platform::window {

namespace {

// Scan codes of the PC keyboard, by the physical key (US positions).
std::uint8_t pc_scan(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr std::uint8_t kFirst[] = {16, 30, 44};
    const char letter = static_cast<char>('A' + (code - SDL_SCANCODE_A));
    for (int row = 0; row < 3; ++row) {
      const auto at = kRows[row].find(letter);
      if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[row] + at);
    }
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)  // 1..9, 0 in a row
    return static_cast<std::uint8_t>(2 + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return static_cast<std::uint8_t>(59 + (code - SDL_SCANCODE_F1));
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
      return 1;
    case SDL_SCANCODE_MINUS:
      return 12;
    case SDL_SCANCODE_EQUALS:
      return 13;
    case SDL_SCANCODE_BACKSPACE:
      return 14;
    case SDL_SCANCODE_TAB:
      return 15;
    case SDL_SCANCODE_LEFTBRACKET:
      return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 27;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 28;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_BACKSLASH:
      return 43;
    case SDL_SCANCODE_COMMA:
      return 51;
    case SDL_SCANCODE_PERIOD:
      return 52;
    case SDL_SCANCODE_SLASH:
      return 53;
    case SDL_SCANCODE_SPACE:
      return 57;
    default:
      return 0;
  }
}

// The extended keys, as the grey keys and as the keypad with NumLock off.
std::uint8_t extended_scan(SDL_Scancode code, bool numlock) {
  switch (code) {
    case SDL_SCANCODE_HOME:
      return 71;
    case SDL_SCANCODE_UP:
      return 72;
    case SDL_SCANCODE_PAGEUP:
      return 73;
    case SDL_SCANCODE_LEFT:
      return 75;
    case SDL_SCANCODE_RIGHT:
      return 77;
    case SDL_SCANCODE_END:
      return 79;
    case SDL_SCANCODE_DOWN:
      return 80;
    case SDL_SCANCODE_PAGEDOWN:
      return 81;
    case SDL_SCANCODE_INSERT:
      return 82;
    case SDL_SCANCODE_DELETE:
      return 83;
    default:
      break;
  }
  if (numlock) return 0;  // the keypad gives digits, through text input
  switch (code) {
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

}  // namespace

bool is_window_key(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

std::optional<PcKey> key_from_press(const SDL_Keysym& key) {
  const SDL_Scancode code = key.scancode;
  const std::uint8_t scan = pc_scan(code);
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
      return PcKey{27, scan};
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return PcKey{13, scan};
    case SDL_SCANCODE_BACKSPACE:
      return PcKey{8, scan};
    case SDL_SCANCODE_TAB:
      return PcKey{9, scan};
    default:
      break;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return PcKey{0, scan};
  if (const std::uint8_t ext = extended_scan(code, (key.mod & KMOD_NUM) != 0); ext != 0)
    return PcKey{0, ext};
  // Ctrl and a letter of the user's layout: the control character, which
  // text input does not deliver.
  const bool ctrl_only = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
  if (ctrl_only && key.sym >= SDLK_a && key.sym <= SDLK_z)
    return PcKey{static_cast<std::uint8_t>(key.sym - SDLK_a + 1), scan};
  return std::nullopt;
}

std::optional<PcKey> key_from_text(char byte, SDL_Scancode pressed) {
  const auto c = static_cast<unsigned char>(byte);
  if (c < 32 || c > 126) return std::nullopt;
  return PcKey{c, pc_scan(pressed)};
}

}  // namespace platform::window
