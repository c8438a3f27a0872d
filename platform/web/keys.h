// The PC keyboard as the page's keys give it, by USB HID usage (page 7). The
// page names each key by its HID usage, as SDL's scan codes do, so this table
// can serve every host.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::web {

// What a key puts into the keyboard buffer.
struct PcKey {
  std::uint8_t character;
  std::uint8_t scan;
};

// Modifiers held with a key.
enum KeyModifier : unsigned { kCtrl = 1, kAlt = 2, kNumLock = 4, kMeta = 8 };

// The PC's scan code of a key, by its US position; 0 for keys the PC lacks.
std::uint8_t pc_scan(int usage);

// A key that is not text: Esc, Enter, Backspace, Tab, the extended keys (0
// and then the scan code), F1..F10, Ctrl and a letter. letter: the character
// the key gives in the player's layout, or 0.
std::optional<PcKey> key_from_press(int usage, unsigned modifiers, char32_t letter);

// A printable character the key gives in the player's layout (ASCII only:
// the PC's buffer holds bytes).
std::optional<PcKey> key_from_text(char32_t character, int usage);

}  // namespace platform::web
