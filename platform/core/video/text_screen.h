// The PC's text screen: 80x25 cells of character and attribute, written as a
// PC's console output writes them. Carriage return, line feed, backspace and
// bell act as the BIOS teletype makes them act; every other byte, control
// codes included, is shown as its code page 437 glyph. Writing past column 80
// goes on at the start of the next row, and past row 25 the screen scrolls up,
// the new row blank in the current colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace platform {

class TextScreen {
 public:
  // The text at the cursor, in the current attribute.
  void write(std::string_view text);
  // The line end of WRITELN: carriage return and line feed.
  void new_line();
  // TEXTCOLOR: 0..15, 128 added for blinking; TEXTBACKGROUND: 0..7.
  void set_color(int colour);
  void set_background(int colour);
  // CLRSCR: every cell blank in the current attribute, the cursor home.
  void clear();
  // Setting the text mode again (closing the graphics screen): the video memory
  // is cleared in light grey on black and the cursor goes home. The attribute
  // that TEXTCOLOR and TEXTBACKGROUND set belongs to the program and stays.
  void reset_mode();

  const TextCells& cells() const { return cells_; }

 private:
  void put(std::uint8_t c);
  void line_feed();

  TextCells cells_;
  std::uint8_t attr_ = TextCells::kLightGreyOnBlack;
};

// The text screen as the VGA shows it: 640x400 (kTextFrameWidth x kTextFrameHeight), each cell an
// 8x16 glyph in its foreground colour on its background colour, the cursor an underline in the
// foreground colour of its cell. Blinking characters are shown steadily.
// Composed into out as RGB, 3 bytes a pixel.
inline constexpr int kTextFrameWidth = 640, kTextFrameHeight = 400;
void compose_text(const TextCells& cells, std::uint8_t* out);

}  // namespace platform
