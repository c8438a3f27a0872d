// The PC keyboard, by the USB HID usage (page 7) of each physical key: SDL's
// scan codes are these usages, and the browser's KeyboardEvent.code names map
// onto them, so every host shares this one table.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// What a key puts into the keyboard buffer.
struct PcKey {
  std::uint8_t character;
  std::uint8_t scan;
};

// Modifiers held with a key, as bits: (constant, the page's name, bit). The
// browser host's scripts have the names from this list (web/page_protocol.h).
#define PLATFORM_KEY_MODIFIERS(X) \
  X(kCtrlKey, ctrl, 1)            \
  X(kAltKey, alt, 2)              \
  X(kNumLock, numLock, 4)         \
  X(kMetaKey, meta, 8)
#define PLATFORM_MODIFIER_BIT(constant, name, bit) constant = bit,
enum KeyModifier : unsigned { PLATFORM_KEY_MODIFIERS(PLATFORM_MODIFIER_BIT) };
#undef PLATFORM_MODIFIER_BIT

// The usages of F1 and F10, the first and last of the PC's function keys.
inline constexpr int kFirstFunctionKey = 0x3a, kLastFunctionKey = 0x43;

// Whether a key pressed with these modifiers types its character: not with
// Ctrl or Alt alone (AltGr, both of them, types), nor with Meta.
bool types_text(unsigned modifiers);

// The PC's scan code of a key, by its US position; 0 for keys the PC lacks.
std::uint8_t pc_scan(int usage);

// A key that is not text: Esc, Enter, Backspace, Tab, the extended keys (0
// and then the scan code), F1..F10, Ctrl and a letter. letter: the character
// the key gives in the player's layout, or 0.
std::optional<PcKey> key_from_press(int usage, unsigned modifiers, char32_t letter);

// A printable character the key gives in the player's layout (ASCII only:
// the PC's buffer holds bytes).
std::optional<PcKey> key_from_text(char32_t character, int usage);

}  // namespace platform
