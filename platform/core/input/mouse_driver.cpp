/*
 * Answers a program's mouse calls from state that the host fills in. press and release record
 * button changes, function 3 marks them as read, and settle then drops the buttons whose release
 * was held back.
 */
#include "core/input/mouse_driver.h"

#include <algorithm>

#include "platform/interrupt.h"

namespace platform {

void MouseDriver::call(REGISTERS& regs, bool present) {
  switch (regs.AX) {
    case 0:  // reset: pointer hidden, status and button count
      level_ = -1;
      regs.AX = present ? 0xFFFF : 0;
      regs.BX = present ? 3 : 0;
      break;
    case 1:
      if (level_ < 0) ++level_;
      break;
    case 2:
      --level_;
      break;
    case 3:
      regs.BX = static_cast<std::uint16_t>(buttons_ & 7u);
      regs.CX = static_cast<std::uint16_t>(x_);
      regs.DX = static_cast<std::uint16_t>(y_);
      unread_ = 0;
      break;
    default:
      break;
  }
}

void MouseDriver::press(unsigned bits) {
  bits &= kLeft | kRight | kMiddle;
  const unsigned fresh = bits & ~buttons_;
  if (fresh != 0) ++presses_;
  unread_ |= fresh;
  pending_ &= ~bits;  // down again before the program looked
  buttons_ |= bits;
}

void MouseDriver::release(unsigned bits) {
  bits &= buttons_;  // a button that is up stays up
  // A release waits here while its press is unread: press(1) then release(1) leaves buttons_ and
  // pending_ at 1 until function 3 clears unread_ and settle drops the bit.
  pending_ |= bits & unread_;
  buttons_ &= ~(bits & ~unread_);
}

bool MouseDriver::settle() {
  const unsigned seen = pending_ & ~unread_;
  buttons_ &= ~seen;
  pending_ &= ~seen;
  return seen != 0;
}

void MouseDriver::move_to(int x, int y) {
  x_ = std::clamp(x, 0, 639);
  y_ = std::clamp(y, 0, 479);
}

}  // namespace platform
