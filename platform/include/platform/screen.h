// The 640x480, 16-colour graphics screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Drivers, modes and results of INITGRAPH.
inline constexpr std::int16_t DETECT = 0;
inline constexpr std::int16_t VGA = 9;
inline constexpr std::int16_t VGAHI = 2;
inline constexpr std::int16_t GROK = 0;
inline constexpr std::int16_t GRNOTDETECTED = -2;
inline constexpr std::int16_t GRFILENOTFOUND = -3;
inline constexpr std::int16_t GRINVALIDDRIVER = -4;
inline constexpr std::int16_t GRNOLOADMEM = -5;

// The standard 16-colour palette.
inline constexpr int BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5,
                     BROWN = 6, LIGHTGRAY = 7, DARKGRAY = 8, LIGHTBLUE = 9,
                     LIGHTGREEN = 10, LIGHTCYAN = 11, LIGHTRED = 12,
                     LIGHTMAGENTA = 13, YELLOW = 14, WHITE = 15;

// Fill styles, line styles and widths, text direction, fonts.
inline constexpr int EMPTYFILL = 0, SOLIDFILL = 1, LINEFILL = 2;
inline constexpr int SOLIDLN = 0;
inline constexpr int NORMWIDTH = 1, THICKWIDTH = 3;
inline constexpr int HORIZDIR = 0;
inline constexpr int DEFAULTFONT = 0, TRIPLEXFONT = 1;

struct PointType {
  std::int16_t x, y;
};

// Opens (or reopens) the screen. driver 0 detects; path is the directory of the
// driver and font files, empty for the current one. Returns GROK or an error,
// which is also left in driver.
std::int16_t INITGRAPH(std::int16_t& driver, std::int16_t& mode, std::string_view path);
void CLOSEGRAPH();
void CLEARDEVICE();
void SETBKCOLOR(int colour);
void SETCOLOR(int colour);
void SETFILLSTYLE(int pattern, int colour);
void BAR(int x1, int y1, int x2, int y2);
void LINE(int x1, int y1, int x2, int y2);
void SETLINESTYLE(int style, unsigned pattern, int thickness);
void FILLPOLY(int count, const PointType* points);
void PUTPIXEL(int x, int y, int colour);
void SETTEXTSTYLE(int font, int direction, int size);
void OUTTEXTXY(int x, int y, std::string_view text);

}  // namespace platform
