// The values that pass between the emulated PC and its hosts: what the monitor
// shows, composed pictures and their parts, and the text screen's cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What the monitor shows.
enum class Monitor { text, graphics, field };

// A colour of a composed picture.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A composed picture in the display's own resolution: 640x480 for the graphics
// screen, 640x400 for the text screen (80x25 cells of 8x16), 320x200 for the
// turtle field; each fills the same 4:3 picture on the monitor. RGB, 3 bytes a
// pixel.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // 0xRRGGBB of pixel (x, y); the point must lie inside the frame.
  std::uint32_t pixel(int x, int y) const;
};

// A part of a frame, in its pixels.
struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// What the text screen holds: 80x25 cells, each a character (code page 437) and
// an attribute (bits 0-3 the foreground colour, 4-6 the background, 7 blinking),
// and where the cursor stands.
struct TextCells {
  static constexpr int kColumns = 80, kRows = 25;
  static constexpr std::uint8_t kBlank = ' ', kLightGreyOnBlack = 0x07;

  std::array<std::uint8_t, kColumns * kRows> chars, attrs;
  int cursor_x = 0, cursor_y = 0;

  TextCells() {
    chars.fill(kBlank);
    attrs.fill(kLightGreyOnBlack);
  }
  std::uint8_t char_at(int x, int y) const { return chars.at(index(x, y)); }
  std::uint8_t attr_at(int x, int y) const { return attrs.at(index(x, y)); }
  // Row y's characters, without the blanks at its end.
  std::string row(int y) const;
  // Whether any cell shows a character, not just a blank.
  bool has_text() const;
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * kColumns + x); }
};

// The mouse buttons, as bits of the driver's answer.
enum MouseButton : unsigned { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

}  // namespace platform
