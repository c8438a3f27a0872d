/*
 * Puts bytes one at a time into the grid of character cells at the cursor and scrolls when the
 * cursor would leave the bottom row. write() and new_line() both go through put(), which acts on
 * four control codes and stores any other byte with the current attribute. put() moves the cursor
 * back inside the grid before it returns, and the next call relies on that when it indexes the
 * cell.
 */
#include "core/video/text_screen.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {
constexpr std::uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;
}  // namespace

void TextScreen::write(std::string_view text) {
  for (const char c : text) put(static_cast<std::uint8_t>(c));
}

void TextScreen::new_line() {
  put(kCarriageReturn);
  put(kLineFeed);
}

void TextScreen::put(std::uint8_t c) {
  switch (c) {
    case kBell:  // the speaker's beep; nothing on the screen
      return;
    case kBackspace:  // back one column, erasing nothing, never onto the row above
      cells_.cursor_x = std::max(0, cells_.cursor_x - 1);
      return;
    case kLineFeed:
      line_feed();
      return;
    case kCarriageReturn:
      cells_.cursor_x = 0;
      return;
    default:
      break;
  }
  const std::size_t at = TextCells::index(cells_.cursor_x, cells_.cursor_y);
  cells_.chars[at] = c;
  cells_.attrs[at] = attr_;
  // The cursor never rests beyond the last column: the row ends at once.
  if (++cells_.cursor_x == TextCells::kColumns) {
    cells_.cursor_x = 0;
    line_feed();
  }
}

void TextScreen::line_feed() {
  if (cells_.cursor_y + 1 < TextCells::kRows) {
    ++cells_.cursor_y;
    return;
  }
  constexpr auto kRow = static_cast<std::ptrdiff_t>(TextCells::kColumns);
  std::copy(cells_.chars.begin() + kRow, cells_.chars.end(), cells_.chars.begin());
  std::copy(cells_.attrs.begin() + kRow, cells_.attrs.end(), cells_.attrs.begin());
  std::fill(cells_.chars.end() - kRow, cells_.chars.end(), TextCells::kBlank);
  std::fill(cells_.attrs.end() - kRow, cells_.attrs.end(), attr_);
}

void TextScreen::set_color(int colour) {
  // Bits 4 to 6 hold the background and are kept; the blink bit is replaced along with the colour.
  // From 0x17, colour 132 gives 0x10 | 0x84 = 0x94.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void TextScreen::set_background(int colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void TextScreen::clear() {
  cells_.chars.fill(TextCells::kBlank);
  cells_.attrs.fill(attr_);
  cells_.cursor_x = cells_.cursor_y = 0;
}

void TextScreen::reset_mode() { cells_ = TextCells{}; }

std::string TextCells::row(int y) const {
  const auto* begin = &chars.at(index(0, y));
  std::string text(begin, begin + kColumns);
  // In a blank row nothing is found and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(static_cast<char>(kBlank)) + 1);
  return text;
}

bool TextCells::has_text() const {
  // Code 0 and 255 show as blanks too.
  return std::any_of(chars.begin(), chars.end(),
                     [](std::uint8_t c) { return c != kBlank && c != 0 && c != 255; });
}

}  // namespace platform
