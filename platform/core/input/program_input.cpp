// The keyboard services and the interrupt call to the mouse driver.
#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/observer.h"

namespace platform {

bool KEYPRESSED() {
  Machine& m = machine();
  m.charge_poll(cost::kDriverCall);
  return m.keys.pressed();
}

unsigned char READKEY() {
  Machine& m = machine();
  m.charge_poll(cost::kDriverCall);
  while (!m.keys.pressed()) m.charge_poll(cost::kDriverCall);
  return m.keys.read();
}

void INTR(std::uint8_t number, REGISTERS& regs) {
  Machine& m = machine();
  // Position and buttons are the driver's one question; the other functions
  // change its state.
  if (number == 0x33 && regs.AX == 3) {
    m.charge_poll(cost::kDriverCall);
  } else {
    m.charge(cost::kDriverCall);
  }
  if (number != 0x33) return;  // nothing else is emulated
  if (m.observer != nullptr) m.observer->on_mouse_call(m);
  const bool was_visible = m.mouse.visible();
  m.mouse.call(regs, m.host.settings.display);
  if (m.mouse.visible() != was_visible) m.touch();
}

}  // namespace platform
