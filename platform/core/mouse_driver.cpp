/*
 * Answers the driver's functions from a pointer position and button bits that the host sets, with
 * a counter deciding visibility.
 */
#include "core/mouse_driver.h"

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
      // The level stops at 0, so extra shows are not saved up, while hides nest: from 0, two hides
      // need two shows.
      if (level_ < 0) ++level_;
      break;
    case 2:
      --level_;
      break;
    case 3:
      regs.BX = static_cast<std::uint16_t>(buttons_ & 7u);
      regs.CX = static_cast<std::uint16_t>(x_);
      regs.DX = static_cast<std::uint16_t>(y_);
      break;
    default:
      break;
  }
}

void MouseDriver::move_to(int x, int y) {
  x_ = std::clamp(x, 0, 639);
  y_ = std::clamp(y, 0, 479);
}

}  // namespace platform
