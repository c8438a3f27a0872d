// The PC keyboard table, by HID usage, as every host hands keys in: the
// characters and scan codes the BIOS buffer receives.
#include "platform/pc_keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::PcKey;

// One key press as a host reports it, with the buffer entry expected from it.
struct Press {
  std::string what;
  int usage;
  unsigned modifiers;
  // The letter the layout gives for the key, or 0 in the cases where the key gives none.
  char32_t letter;
  // Empty when the press must give no key by this route, either because it is text or because it
  // has no entry.
  std::optional<std::pair<int, int>> gives;  // character, scan code
};

TEST(PcKeyboard, KeysThatAreNotText) {
  using platform::kAltKey, platform::kCtrlKey, platform::kMetaKey, platform::kNumLock;
  // With Ctrl the character comes from the layout's letter and the scan code from the key's
  // position. Ctrl+Z at usage 0x1c gives 26, as Z is the 26th letter, but scan code 21, that of
  // the Y position. Case does not matter: 'C' gives 3. The keypad's digit keys act as cursor keys
  // only without NumLock, while the separate Up key and keypad Enter ignore it.
  const Press cases[] = {
      {"Esc", 0x29, 0, 0, {{27, 1}}},
      {"Enter", 0x28, 0, 0, {{13, 28}}},
      {"keypad Enter", 0x58, kNumLock, 0, {{13, 28}}},
      {"Backspace", 0x2a, 0, 0, {{8, 14}}},
      {"Tab", 0x2b, 0, 0, {{9, 15}}},
      {"F1", 0x3a, 0, 0, {{0, 59}}},
      {"F10", 0x43, 0, 0, {{0, 68}}},
      {"F11 is not the PC's", 0x44, 0, 0, std::nullopt},
      {"Insert", 0x49, 0, 0, {{0, 82}}},
      {"Home", 0x4a, 0, 0, {{0, 71}}},
      {"PgUp", 0x4b, 0, 0, {{0, 73}}},
      {"Del", 0x4c, 0, 0, {{0, 83}}},
      {"End", 0x4d, 0, 0, {{0, 79}}},
      {"PgDn", 0x4e, 0, 0, {{0, 81}}},
      {"Right", 0x4f, 0, 0, {{0, 77}}},
      {"Left", 0x50, 0, 0, {{0, 75}}},
      {"Down", 0x51, 0, 0, {{0, 80}}},
      {"Up", 0x52, kNumLock, 0, {{0, 72}}},
      {"keypad 8, NumLock off", 0x60, 0, 0, {{0, 72}}},
      {"keypad 1, NumLock off", 0x59, 0, 0, {{0, 79}}},
      {"keypad 2, NumLock off", 0x5a, 0, 0, {{0, 80}}},
      {"keypad 3, NumLock off", 0x5b, 0, 0, {{0, 81}}},
      {"keypad 4, NumLock off", 0x5c, 0, 0, {{0, 75}}},
      {"keypad 6, NumLock off", 0x5e, 0, 0, {{0, 77}}},
      {"keypad 7, NumLock off", 0x5f, 0, 0, {{0, 71}}},
      {"keypad 9, NumLock off", 0x61, 0, 0, {{0, 73}}},
      {"keypad 0, NumLock off", 0x62, 0, 0, {{0, 82}}},
      {"keypad period, NumLock off", 0x63, 0, 0, {{0, 83}}},
      {"keypad 5, NumLock off", 0x5d, 0, 0, std::nullopt},
      {"keypad 8, NumLock on: a digit, as text", 0x60, kNumLock, 0, std::nullopt},
      {"a letter: text", 0x04, 0, 'a', std::nullopt},
      {"Ctrl+A", 0x04, kCtrlKey, 'a', {{1, 30}}},
      {"Ctrl+Z in a layout where that key is Y", 0x1c, kCtrlKey, 'z', {{26, 21}}},
      {"Ctrl+Shift+C", 0x06, kCtrlKey, 'C', {{3, 46}}},
      {"Ctrl+Alt+A is AltGr", 0x04, kCtrlKey | kAltKey, 'a', std::nullopt},
      {"Ctrl+Meta+A", 0x04, kCtrlKey | kMetaKey, 'a', std::nullopt},
  };
  for (const Press& c : cases) {
    const std::optional<PcKey> key = platform::key_from_press(c.usage, c.modifiers, c.letter);
    // Stops the test on a mismatch, so once key is known to hold a value, gives holds one too and
    // can be dereferenced below.
    ASSERT_EQ(key.has_value(), c.gives.has_value()) << c.what;
    // When both are empty the case has already passed and there is nothing to compare.
    if (key) {
      EXPECT_EQ(key->character, c.gives->first) << c.what;
      EXPECT_EQ(key->scan, c.gives->second) << c.what;
    }
  }
}

TEST(PcKeyboard, TextKeepsTheLayoutsCharacterAndTheKeysScanCode) {
  // The character and the key that typed it are separate inputs, because a layout may put any
  // character on any key. 'y' typed at usage 0x1d keeps its character but gets 44, the scan code
  // 'z' has at that position. The keypad's 7, usage 0x5f, gives scan code 0, while the 7 of the
  // main block gives 8.
  struct Text {
    char32_t character;
    int usage;
    int scan;
  };
  // The scan codes of the main block, by US position; each digit its own, the
  // shifted character of a digit key the same as the digit's.
  const Text cases[] = {{'q', 0x14, 16}, {'a', 0x04, 30},  {'z', 0x1d, 44}, {'m', 0x10, 50},
                        {'1', 0x1e, 2},  {'2', 0x1f, 3},   {'3', 0x20, 4},  {'4', 0x21, 5},
                        {'5', 0x22, 6},  {'6', 0x23, 7},   {'7', 0x24, 8},  {'8', 0x25, 9},
                        {'9', 0x26, 10}, {'0', 0x27, 11},  {'!', 0x1e, 2},  {'@', 0x1f, 3},
                        {'(', 0x26, 10}, {')', 0x27, 11},  {' ', 0x2c, 57}, {'-', 0x2d, 12},
                        {'=', 0x2e, 13}, {'[', 0x2f, 26},  {']', 0x30, 27}, {'\\', 0x31, 43},
                        {';', 0x33, 39}, {'\'', 0x34, 40}, {'`', 0x35, 41}, {',', 0x36, 51},
                        {'.', 0x37, 52}, {'/', 0x38, 53},  {'y', 0x1d, 44}, {'7', 0x5f, 0}};
  for (const Text& c : cases) {
    const std::optional<PcKey> key = platform::key_from_text(c.character, c.usage);
    // Must hold before key is dereferenced in the next two checks.
    ASSERT_TRUE(key.has_value()) << static_cast<int>(c.character);
    EXPECT_EQ(key->character, c.character);
    // The cast makes a failure print the character's number.
    EXPECT_EQ(key->scan, c.scan) << static_cast<int>(c.character);
  }
  // The buffer holds bytes: nothing outside printable ASCII.
  for (const char32_t c : {char32_t{9}, char32_t{127}, char32_t{0xE9}, char32_t{0x20AC}})
    EXPECT_FALSE(platform::key_from_text(c, 0x08).has_value()) << static_cast<int>(c);
}

TEST(PcKeyboard, AKeyTypesTextUnlessCtrlOrAltIsHeldAloneOrMeta) {
  using platform::kAltKey, platform::kCtrlKey, platform::kMetaKey, platform::kNumLock;
  // Ctrl or Alt alone turns typing off, but the two together turn it on again. Meta turns it off
  // even beside that pair, so the answer depends on the whole combination and not on single bits.
  // NumLock has no effect on it.
  const std::pair<unsigned, bool> cases[] = {{0, true},
                                             {kNumLock, true},
                                             {kCtrlKey, false},
                                             {kAltKey, false},
                                             {kCtrlKey | kAltKey, true},  // AltGr
                                             {kMetaKey, false},
                                             {kCtrlKey | kAltKey | kMetaKey, false}};
  // The mask is printed on failure because the cases carry no names.
  for (const auto& [modifiers, text] : cases)
    EXPECT_EQ(platform::types_text(modifiers), text) << "modifiers " << modifiers;
}

}  // namespace
