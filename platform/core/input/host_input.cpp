// What a host hands in (platform/host.h), over the machine.
#include "core/machine.h"
#include "platform/program.h"

namespace platform::input {

void key(Machine& m, std::uint8_t character, std::uint8_t scan) {
  m.keys.push(character, scan);
  m.clock.input_arrived();
}

void pointer_at(Machine& m, int x, int y) {
  const int was_x = m.mouse.x(), was_y = m.mouse.y();
  m.mouse.move_to(x, y);
  // The composer draws the pointer: where it shows, its move is a new picture.
  if (m.mouse.visible() && (m.mouse.x() != was_x || m.mouse.y() != was_y)) m.touch();
  m.clock.input_arrived();
}

void button_down(Machine& m, unsigned buttons) {
  m.mouse.press(buttons);
  m.clock.input_arrived();
}

void button_up(Machine& m, unsigned buttons) {
  m.mouse.release(buttons);
  m.clock.input_arrived();
}

void release_all(Machine& m) { button_up(m, kLeftButton | kRightButton | kMiddleButton); }

void pad_button(Machine& m, int pad, int button, bool down) {
  m.pads.button(m, pad, button, down, m.host.now_ns());
}

void pad_axis(Machine& m, int pad, int axis, double value) {
  m.pads.axis(m, pad, axis, value, m.host.now_ns());
}

void pad_removed(Machine& m, int pad) { m.pads.removed(m, pad, m.host.now_ns()); }

void picture_lost(Machine& m) { m.clock.picture_lost(); }

void end_program(Machine& m, int code) {
  m.clock.ended_by_host();
  exit_program(code);
}

}  // namespace platform::input
