// The interrupt-call service. Only interrupt 0x33, the mouse driver, exists.
#pragma once

#include <cstdint>

namespace platform {

struct REGISTERS {
  std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0,
                FLAGS = 0;
};

void INTR(std::uint8_t number, REGISTERS& regs);

}  // namespace platform
