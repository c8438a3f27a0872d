// The mouse driver behind interrupt 0x33: functions 0 (reset and status),
// 1 (show the pointer), 2 (hide it) and 3 (position and buttons). Positions are
// in the 640x480 space; the host keeps them and the buttons up to date.
#pragma once

#include <cstdint>

#include "platform/host_side.h"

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
  void set_buttons(unsigned bits) { buttons_ = bits; }

  bool visible() const { return level_ >= 0; }
  int level() const { return level_; }
  int x() const { return x_; }
  int y() const { return y_; }
  unsigned buttons() const { return buttons_; }

 private:
  int level_ = -1;
  int x_ = 320, y_ = 240;
  unsigned buttons_ = 0;
};

}  // namespace platform
