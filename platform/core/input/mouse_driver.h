// The mouse driver behind interrupt 0x33: functions 0 (reset and status),
// 1 (show the pointer), 2 (hide it) and 3 (position and buttons). Positions are
// in the 640x480 space; the host keeps them and the buttons up to date.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

struct REGISTERS;

class MouseDriver {
 public:
  // Button bits as function 3 reports them.
  static constexpr unsigned kLeft = kLeftButton, kRight = kRightButton, kMiddle = kMiddleButton;

  // Calls a driver function; present: whether a pointing device exists.
  void call(REGISTERS& regs, bool present);

  // The host's side.
  void move_to(int x, int y);  // clamped to 0..639, 0..479
  // A press holds until function 3 has reported it: a click whose release
  // comes before the program looks (a tap, a remote desktop's click) is seen,
  // and its release applies at the host's next look after that (settle), so
  // that the reads a program makes one after the other all see it.
  void press(unsigned bits);
  void release(unsigned bits);
  // Whether a button went up.
  bool settle();

  bool visible() const { return level_ >= 0; }
  int x() const { return x_; }
  int y() const { return y_; }
  unsigned buttons() const { return buttons_; }
  // How many times a button has gone down.
  unsigned presses() const { return presses_; }

 private:
  int level_ = -1;
  int x_ = 320, y_ = 240;
  unsigned buttons_ = 0;
  unsigned unread_ = 0;   // pressed since function 3 last reported the buttons
  unsigned pending_ = 0;  // released before the program saw the press
  unsigned presses_ = 0;
};

}  // namespace platform
