#include "platform/pc_keyboard.h"

#include <array>

namespace platform {

namespace {

// HID usages of the keyboard page that the table below names.
enum Usage : int {
  kA = 0x04,
  kZ = 0x1d,
  k1 = 0x1e,
  k0 = 0x27,
  kEnter = 0x28,
  kEscape = 0x29,
  kBackspace = 0x2a,
  kTab = 0x2b,
  kSpace = 0x2c,
  kF1 = kFirstFunctionKey,
  kF10 = kLastFunctionKey,
  kInsert = 0x49,
  kHome = 0x4a,
  kPageUp = 0x4b,
  kDelete = 0x4c,
  kEnd = 0x4d,
  kPageDown = 0x4e,
  kRight = 0x4f,
  kLeft = 0x50,
  kDown = 0x51,
  kUp = 0x52,
  kKpEnter = 0x58,
  kKp1 = 0x59,
  kKp9 = 0x61,
  kKp0 = 0x62,
  kKpPeriod = 0x63,
};

// The scan codes of the main block, by usage from A (0x04) to Slash (0x38).
constexpr std::array<std::uint8_t, 0x38 - 0x04 + 1> kMainBlock = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11,              // 1..9, 0
    28, 1,  14, 15, 57,                                  // Enter, Esc, Backspace, Tab, Space
    12, 13, 26, 27, 43,                                  // - = [ ] backslash
    0,                                                   // the non-US # key
    39, 40, 41, 51, 52, 53,                              // ; ' ` , . /
};

// The grey keys, Insert (0x49) to Up (0x52).
constexpr std::array<std::uint8_t, 0x52 - 0x49 + 1> kGreyKeys = {82, 71, 73, 83, 79,
                                                                 81, 77, 75, 80, 72};

// The keypad with NumLock off, 1 (0x59) to period (0x63).
constexpr std::array<std::uint8_t, 0x63 - 0x59 + 1> kKeypadMoves = {79, 80, 81, 75, 0, 77,
                                                                    71, 72, 73, 82, 83};

}  // namespace

std::uint8_t pc_scan(int usage) {
  if (usage >= kA && usage <= 0x38) return kMainBlock[static_cast<std::size_t>(usage - kA)];
  if (usage >= kF1 && usage <= kF10) return static_cast<std::uint8_t>(59 + (usage - kF1));
  if (usage >= kInsert && usage <= kUp) return kGreyKeys[static_cast<std::size_t>(usage - kInsert)];
  if (usage == kKpEnter) return 28;
  return 0;
}

bool types_text(unsigned modifiers) {
  const bool ctrl = (modifiers & kCtrlKey) != 0, alt = (modifiers & kAltKey) != 0;
  return ctrl == alt && (modifiers & kMetaKey) == 0;
}

std::optional<PcKey> key_from_press(int usage, unsigned modifiers, char32_t letter) {
  const std::uint8_t scan = pc_scan(usage);
  switch (usage) {
    case kEscape:
      return PcKey{27, scan};
    case kEnter:
    case kKpEnter:
      return PcKey{13, scan};
    case kBackspace:
      return PcKey{8, scan};
    case kTab:
      return PcKey{9, scan};
    default:
      break;
  }
  if (usage >= kF1 && usage <= kF10) return PcKey{0, scan};
  if (usage >= kInsert && usage <= kUp) return PcKey{0, scan};
  if (usage >= kKp1 && usage <= kKpPeriod && (modifiers & kNumLock) == 0) {
    const std::uint8_t move = kKeypadMoves[static_cast<std::size_t>(usage - kKp1)];
    if (move != 0) return PcKey{0, move};
  }
  // Ctrl and a letter of the player's layout: the control character.
  const bool ctrl_only = (modifiers & kCtrlKey) != 0 && (modifiers & (kAltKey | kMetaKey)) == 0;
  if (ctrl_only && letter >= 'a' && letter <= 'z')
    return PcKey{static_cast<std::uint8_t>(letter - 'a' + 1), scan};
  if (ctrl_only && letter >= 'A' && letter <= 'Z')
    return PcKey{static_cast<std::uint8_t>(letter - 'A' + 1), scan};
  return std::nullopt;
}

std::optional<PcKey> key_from_text(char32_t character, int usage) {
  if (character < 32 || character > 126) return std::nullopt;
  return PcKey{static_cast<std::uint8_t>(character), pc_scan(usage)};
}

}  // namespace platform
