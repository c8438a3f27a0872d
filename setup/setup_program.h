// setup, the processor-class program: its globals and its procedures. It asks
// with the mouse which class of processor the machine has and records the
// answer as one digit in param.dat, where turtles finds its speed profile.
// The globals sit in one struct so that a test can start from a fresh run.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace setup_program {

struct Setup {
  // 20: the current screen's loop is to be left; the second screen sets 10 on
  // entry. It must not start at 20, or the first screen would not wait.
  std::int16_t A = 0;
  // The processor button chosen: 11 " 386", 13 " 486", 15 "Pentium".
  std::int16_t B = 0;
  // The last key read anywhere; 27 (Esc) leaves either screen. It must not
  // start at 27, or every choice would be dropped.
  unsigned char C = 0;
  platform::TEXT F;  // param.dat
  std::int16_t GD = 0, GM = 0;

  // The main block: start-up, the screens, the closing. Never returns.
  [[noreturn]] void main();

  // Both screens: light blue, the logo, the red buttons with their bevels and
  // yellow labels, the pointer shown.
  void draw_first_screen();
  void draw_second_screen();

  // Config and Quit, until a click on either or Esc.
  void first_screen();
  // The processor buttons, until a click on one or Esc; then param.dat.
  void second_screen();

  // Back to the text screen, light grey on black, cleared; exit code 0.
  [[noreturn]] void closing();

 private:
  // Takes a waiting key into C; Esc ends the loop.
  void take_key();
  void write_param();
};

}  // namespace setup_program
