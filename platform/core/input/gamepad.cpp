/*
 * Turns pad events into key presses, left button changes and pointer moves on the machine. Button
 * presses act at once, while axis only stores a deflection that glide later turns into movement.
 * tick advances the glide and the key repeats, and next_due says when it should run again. The
 * times passed in must come from one clock, as they are compared with each other.
 */
#include "core/input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/machine.h"
#include "platform/pc_keyboard.h"

namespace platform {

namespace {

// The keys, by their HID usages, through the keyboard's own table.
constexpr int kUsageEscape = 0x29, kUsageSpace = 0x2c, kUsageRight = 0x4f, kUsageLeft = 0x50,
              kUsageDown = 0x51, kUsageUp = 0x52;

std::optional<PcKey> key_of(int button) {
  switch (button) {
    case input::kPadUp:
      return key_from_press(kUsageUp, 0, 0);
    case input::kPadDown:
      return key_from_press(kUsageDown, 0, 0);
    case input::kPadLeft:
      return key_from_press(kUsageLeft, 0, 0);
    case input::kPadRight:
      return key_from_press(kUsageRight, 0, 0);
    case input::kPadB:
    case input::kPadBack:
      return key_from_press(kUsageEscape, 0, 0);
    case input::kPadStart:
    case input::kPadX:
    case input::kPadY:
      return key_from_text(' ', kUsageSpace);
    default:
      return std::nullopt;
  }
}

// Relies on the four direction constants forming one run from kPadUp to kPadRight.
bool is_direction(int button) { return button >= input::kPadUp && button <= input::kPadRight; }

void put_key(Machine& m, int button) {
  if (const auto key = key_of(button)) input::key(m, key->character, key->scan);
}

// A stick's speed in pixels a second, x and y.
struct Velocity {
  double x = 0, y = 0;
};

// At r = 0.575, out is 0.5 and the speed a quarter of the full 640, 160 pixels a second. Past the
// dead zone r is above 0, so the division holds; a corner with r above 1 counts as 1.
Velocity stick_velocity(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  if (r <= pad_rule::kDeadZone) return {};
  const double out = (std::min(r, 1.0) - pad_rule::kDeadZone) / (1 - pad_rule::kDeadZone);
  const double speed = pad_rule::kFullSpeed * out * out;
  return {x / r * speed, y / r * speed};
}

}  // namespace

bool KeyRepeat::due(std::int64_t now) {
  if (!held_ || now < next_) return false;
  next_ += pad_rule::kRepeatPeriod;
  // A look slightly late keeps the rhythm; one that missed a whole period starts again from now.
  // Due at 500 ms but seen at 600, the next repeat comes at about 633.
  if (next_ <= now) next_ = now + pad_rule::kRepeatPeriod;
  return true;
}

// Adds an unknown id on first use. The reference is good only until pads_ grows or shrinks.
Gamepads::Pad& Gamepads::pad(int id) {
  for (Pad& p : pads_)
    if (p.id == id) return p;
  Pad& added = pads_.emplace_back();
  added.id = id;
  return added;
}

void Gamepads::button(Machine& m, int id, int button, bool down, std::int64_t now) {
  if (button < 0 || button >= input::kPadButtons) return;
  Pad& p = pad(id);
  const auto b = static_cast<std::size_t>(button);
  // A repeated report of the same state must stop here, or holding_left_ would count one pad
  // twice.
  if (p.held[b] == down) return;
  if (!down) {
    release(m, p, button);
    return;
  }
  p.held[b] = true;
  if (button == input::kPadA) {
    if (holding_left_++ == 0) input::button_down(m, kLeftButton);
    return;
  }
  put_key(m, button);
  if (is_direction(button)) {
    // As on a keyboard, only the last direction pressed repeats.
    p.repeating = button;
    p.repeat.press(now);
  }
}

// Call only for a held button, or the count of pads holding A goes wrong. Letting go of the
// repeating direction ends the repeat, even if another is still held.
void Gamepads::release(Machine& m, Pad& p, int button) {
  p.held[static_cast<std::size_t>(button)] = false;
  if (button == input::kPadA && --holding_left_ == 0) input::button_up(m, kLeftButton);
  if (button == p.repeating) {
    p.repeating = -1;
    p.repeat.release();
  }
}

void Gamepads::axis(Machine& m, int id, int axis, double value, std::int64_t now) {
  // A NaN would pass through the clamp and spoil the pointer's position.
  if (axis < 0 || axis >= input::kPadAxes || !std::isfinite(value)) return;
  // The glide so far went at the old deflection.
  glide(m, now);
  pad(id).axes[static_cast<std::size_t>(axis)] = std::clamp(value, -1.0, 1.0);
}

void Gamepads::removed(Machine& m, int id, std::int64_t now) {
  const auto it =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  // Must run before the pad is erased, so its stick still counts up to now.
  glide(m, now);
  for (int b = 0; b < input::kPadButtons; ++b)
    if (it->held[static_cast<std::size_t>(b)]) release(m, *it, b);
  pads_.erase(it);
}

void Gamepads::tick(Machine& m, std::int64_t now) {
  glide(m, now);
  for (Pad& p : pads_)
    if (p.repeating >= 0 && p.repeat.due(now)) put_key(m, p.repeating);
}

// Takes the axes in x, y pairs and compares squares, which saves the root; the limit matches the
// one in stick_velocity.
bool Gamepads::gliding() const {
  for (const Pad& p : pads_)
    for (std::size_t s = 0; s < input::kPadAxes; s += 2)
      if (p.axes[s] * p.axes[s] + p.axes[s + 1] * p.axes[s + 1] >
          pad_rule::kDeadZone * pad_rule::kDeadZone)
        return true;
  return false;
}

void Gamepads::glide(Machine& m, std::int64_t now) {
  const std::int64_t from = glided_to_;
  // Moves on even with the sticks at rest, so idle time is not counted once one is pushed.
  glided_to_ = now;
  if (!gliding()) return;
  Velocity v;
  for (const Pad& p : pads_)
    for (std::size_t s = 0; s < input::kPadAxes; s += 2) {
      const Velocity stick = stick_velocity(p.axes[s], p.axes[s + 1]);
      v.x += stick.x;
      v.y += stick.y;
    }
  // The pointer moved by anything else (the mouse, the program) starts from
  // where it is.
  if (m.mouse.x() != put_x_ || m.mouse.y() != put_y_) {
    fx_ = m.mouse.x();
    fy_ = m.mouse.y();
  }
  const double dt =
      static_cast<double>(std::clamp<std::int64_t>(now - from, 0, pad_rule::kLongestGlide)) / 1e9;
  // The fraction is carried between steps: at 160 pixels a second, 8 ms is 1.28 pixels, and
  // rounding each step would lose the 0.28.
  fx_ = std::clamp(fx_ + v.x * dt, 0.0, 639.0);
  fy_ = std::clamp(fy_ + v.y * dt, 0.0, 479.0);
  const int x = static_cast<int>(fx_ + 0.5), y = static_cast<int>(fy_ + 0.5);  // both >= 0
  if (x != m.mouse.x() || y != m.mouse.y()) input::pointer_at(m, x, y);
  // Read back from the mouse, so the next glide can tell whether something else moved it.
  put_x_ = m.mouse.x();
  put_y_ = m.mouse.y();
}

std::int64_t Gamepads::next_due() const {
  std::int64_t due = std::numeric_limits<std::int64_t>::max();
  if (gliding()) due = glided_to_ + pad_rule::kGlidePeriod;
  for (const Pad& p : pads_)
    if (p.repeating >= 0) due = std::min(due, p.repeat.next());
  return due;
}

}  // namespace platform
