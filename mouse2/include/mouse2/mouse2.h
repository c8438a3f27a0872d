// MOUSE2: the small mouse unit of both programs, a thin layer over the mouse
// driver's interrupt 0x33. Each operation writes AX only and makes exactly one
// driver call through the unit's one register record.
#pragma once

#include <array>
#include <cstdint>

namespace mouse2 {

// Button numbers.
inline constexpr int LEFTBUT = 0, RIGHBUT = 1, MIDDBUT = 2;
// Hot spots of the four pointer shapes: arrow, cross, hourglass, question mark.
inline constexpr int SIPKAX = 15, SIPKAY = 7;
inline constexpr int KRIZX = 7, KRIZY = 7;
inline constexpr int HODINYX = 8, HODINYY = 8;
inline constexpr int OTAZNIKX = 5, OTAZNIKY = 5;

// A graphics pointer: screen mask and pointer mask, 16 rows each.
struct GRPOINTMASK {
  std::array<std::uint16_t, 16> screen;
  std::array<std::uint16_t, 16> pointer;
};
using PROC = void (*)();

bool MOUSEISPRESENT();
void SHOWPOINTER();
void HIDEPOINTER();
std::uint16_t MOUX();
std::uint16_t MOUY();
bool LBPRESSED();

}  // namespace mouse2
