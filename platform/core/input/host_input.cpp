// What a host hands in (platform/host.h), over the machine, told to the
// recorder when the run is recorded. In a replay the host's input is not the
// program's: Esc or the host's end request ends the replay, the replay's own
// keys steer it (platform/recording.h), the rest is let go.
#include "core/input/host_input.h"

#include "core/machine.h"
#include "platform/program.h"
#include "platform/recording.h"

namespace platform::input {

namespace {

constexpr std::uint8_t kEsc = 27;

void record(Machine& m, record::Kind kind, std::int64_t a, std::int64_t b = 0) {
  if (record::Recorder* const r = m.clock.recorder(); r != nullptr)
    r->event(m.clock.calls(), kind, a, b);
}

void put_key(Machine& m, std::uint8_t character, std::uint8_t scan) {
  m.keys.push(character, scan);
  m.clock.input_arrived();
}

void put_pointer(Machine& m, int x, int y) {
  const int was_x = m.mouse.x(), was_y = m.mouse.y();
  m.mouse.move_to(x, y);
  // The composer draws the pointer: where it shows, its move is a new picture.
  if (m.mouse.visible() && (m.mouse.x() != was_x || m.mouse.y() != was_y)) m.touch();
  m.clock.input_arrived();
}

void put_button_down(Machine& m, unsigned buttons) {
  m.mouse.press(buttons);
  m.clock.input_arrived();
}

void put_button_up(Machine& m, unsigned buttons) {
  m.mouse.release(buttons);
  m.clock.input_arrived();
}

}  // namespace

void put(Machine& m, const record::Event& e) {
  switch (e.kind) {
    case record::Kind::key:
      put_key(m, static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b));
      break;
    case record::Kind::pointer:
      put_pointer(m, static_cast<int>(e.a), static_cast<int>(e.b));
      break;
    case record::Kind::button_down:
      put_button_down(m, static_cast<unsigned>(e.a));
      break;
    case record::Kind::button_up:
      put_button_up(m, static_cast<unsigned>(e.a));
      break;
    case record::Kind::settle:
      m.mouse.settle();
      break;
    default:
      break;  // not input (record/kinds.h)
  }
}

void key(Machine& m, std::uint8_t character, std::uint8_t scan) {
  if (m.clock.replaying()) {
    if (character == kEsc) m.clock.stop_replay();
    m.clock.steer(character, scan);
    return;
  }
  put_key(m, character, scan);
  record(m, record::Kind::key, character, scan);
}

void pointer_at(Machine& m, int x, int y) {
  if (m.clock.replaying()) return;
  const int was_x = m.mouse.x(), was_y = m.mouse.y();
  put_pointer(m, x, y);
  if (m.mouse.x() != was_x || m.mouse.y() != was_y)
    record(m, record::Kind::pointer, m.mouse.x(), m.mouse.y());
}

void button_down(Machine& m, unsigned buttons) {
  if (m.clock.replaying()) return;
  put_button_down(m, buttons);
  record(m, record::Kind::button_down, buttons);
}

void button_up(Machine& m, unsigned buttons) {
  if (m.clock.replaying()) return;
  put_button_up(m, buttons);
  record(m, record::Kind::button_up, buttons);
}

void release_all(Machine& m) { button_up(m, kLeftButton | kRightButton | kMiddleButton); }

// The pads' keys, pointer and button come through the functions above, and
// are recorded there.
void pad_button(Machine& m, int pad, int button, bool down) {
  m.pads.button(m, pad, button, down, m.host.now_ns());
}

void pad_axis(Machine& m, int pad, int axis, double value) {
  m.pads.axis(m, pad, axis, value, m.host.now_ns());
}

void pad_removed(Machine& m, int pad) { m.pads.removed(m, pad, m.host.now_ns()); }

void picture_lost(Machine& m) { m.clock.picture_lost(); }

void end_program(Machine& m, int code) {
  if (m.clock.replaying()) m.clock.stop_replay();
  record(m, record::Kind::end, code);
  m.clock.ended_by_host();
  exit_program(code);
}

}  // namespace platform::input
