// The host's side of the contract (platform/host_side.h), over the machine.
#include "platform/host_side.h"

#include "core/machine.h"

namespace platform {

namespace input {

void key(Machine& m, std::uint8_t character, std::uint8_t scan) { m.keys.push(character, scan); }

void pointer_at(Machine& m, int x, int y) {
  const int was_x = m.mouse.x(), was_y = m.mouse.y();
  m.mouse.move_to(x, y);
  // The composer draws the pointer: where it shows, its move is a new picture.
  if (m.mouse.visible() && (m.mouse.x() != was_x || m.mouse.y() != was_y)) m.touch();
}

void button_down(Machine& m, unsigned buttons) { m.mouse.set_buttons(m.mouse.buttons() | buttons); }

void button_up(Machine& m, unsigned buttons) { m.mouse.set_buttons(m.mouse.buttons() & ~buttons); }

void release_all(Machine& m) { m.mouse.set_buttons(0); }

}  // namespace input

std::int64_t emulated_ns(const Machine& m) { return m.now(); }

namespace picture {

Monitor monitor(const Machine& m) { return m.monitor(); }
bool take_changed(Machine& m) { return m.take_dirty(); }
const TextCells& text(const Machine& m) { return m.text.cells(); }
bool text_shown(const Machine& m) {
  return m.monitor() == Monitor::text && m.text.cells().has_text();
}
int width(const Machine& m) { return m.frame_width(); }
int height(const Machine& m) { return m.frame_height(); }
void compose(const Machine& m, std::uint8_t* out, Format format) {
  m.compose(out, static_cast<int>(format));
}
Frame compose(const Machine& m) { return m.compose(); }
void update(Machine& m, KeptFrame& kept) { m.update(kept); }

}  // namespace picture

}  // namespace platform
