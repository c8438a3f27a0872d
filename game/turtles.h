// turtles, the hot-seat turtle race: the program's globals and its procedures.
// The program is one main block and a few parameterless procedures that work on
// these globals; keeping them in one struct lets a test start from a fresh run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace turtles {

// A race time as the time-of-day clock reads it after the race.
struct CAS {
  std::uint16_t H = 0, M = 0, S = 0, S1 = 0;
};

// One time per player, indexed by the player's number 1..4.
struct HRACI {
  std::array<CAS, 4> times{};
  CAS& operator[](int player) { return times.at(static_cast<std::size_t>(player - 1)); }
  const CAS& operator[](int player) const { return times.at(static_cast<std::size_t>(player - 1)); }
};

// The closing line on the text screen and the credit of the title picture.
inline constexpr const char* kClosingCredit = "Hru pro vas pripravilo studio ZORVEK WORKS.";
inline constexpr const char* kTitleCredit = "Hru vytvorilo studio ZORVEK WORKS v roce 1997";

struct Turtles {
  // Settings of the menu.
  std::int16_t TR = 1;    // track 1..4
  std::int16_t KOL = 3;   // laps per race 1..9
  std::int16_t HRAC = 1;  // players 1..4

  // Speed profile, in milliseconds. A first line of param.dat that names no
  // profile leaves these, the 486's, in place.
  std::int16_t MDEL = 180, NDEL = 50, ZV = 5;

  // The race.
  std::int16_t KOLA = 0;  // laps done in the latest race
  std::int16_t RYCH = 0;  // gear 0..5: steps per burst
  std::int16_t DEL = 50;  // pause after each step; NDEL once the profile is read
  std::int16_t P = 0;     // step of the running burst
  unsigned char C = ' ';  // the last character read from the keyboard

  // Start-up.
  std::string ST;  // the text buffer: param.dat's first line, numbers to be drawn
  platform::TEXT F;
  platform::SEARCHREC DI;
  std::int16_t GD = 0, GM = 0;

  // The series, the menu and the intro.
  HRACI H;
  std::int16_t Z = 0;  // current player, then current row of the table
  bool EX = false;     // the menu's Exit was pressed
  std::int16_t J = 0;  // the intro's scroll and underline position

  // The main block: start-up, intro, menu, end. Never returns.
  [[noreturn]] void main();

  // Race and tracks.
  void PLAYGAME();
  void KOLO1();
  void KOLO2();
  void KOLO3();
  void KOLO4();

  // Title picture and intro.
  void LOD();
  void UVOD();
  // The title picture without its texts: the blue screen, the four polygons and
  // the two bars. The desktop icon is made from it too.
  void draw_figure();

  // The main menu loop, until its Exit button.
  void menu_loop();
  // One pass's drawing of the menu, over the title picture; its cost is the
  // pace of the menu's presses.
  void draw_menu();
  // Play game: one race per player, then the table of times.
  void race_series();
  // Info: the selected track on the turtle field until a key is waiting.
  void info_preview();
  // One of the intro's scrolls: the text comes in from the right edge to x = 100
  // at height y, each step drawn in colour and at once drawn over in background.
  void scroll(const char* text, int colour, int background, int y);

 private:
  void read_profile();
  void draw_track();  // the track of TR
  void faster();
  void slower();
  void underline(int colour, int y, int from, int to);
  void draw_number(int x, int y, int value);
  void drain_keyboard();
  void reopen_graphics();
};

// The two small waits of the program. Neither takes anything from the buffer.
void wait_key();
bool skip_requested();  // a key waits, or the left button is held

}  // namespace turtles
