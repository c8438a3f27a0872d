#include "mouse2/mouse2.h"

#include "platform/interrupt.h"

namespace mouse2 {

namespace {
// The unit's one register record: fields an operation does not write keep what
// the previous driver call left in them.
platform::REGISTERS REGS;

void call(std::uint16_t function) {
  REGS.AX = function;
  platform::INTR(0x33, REGS);
}
}  // namespace

bool MOUSEISPRESENT() {
  call(0);
  return REGS.AX != 0;
}

void SHOWPOINTER() { call(1); }
void HIDEPOINTER() { call(2); }

std::uint16_t MOUX() {
  call(3);
  return REGS.CX;
}

std::uint16_t MOUY() {
  call(3);
  return REGS.DX;
}

bool LBPRESSED() {
  call(3);
  return (REGS.BX & 1u) != 0;
}

}  // namespace mouse2
