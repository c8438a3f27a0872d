// Game controllers as the PC's keyboard and mouse, the same for every host: a
// host hands in each pad's buttons and axes in the standard layout
// (platform/host.h), and this turns them into keys, pointer moves and the
// left button. What depends on time (the pointer's glide under a stick, a
// held direction's repeat) advances at the scheduler's looks, on the host's
// clock; the scheduler asks when the next look is due for it.
//
//   D-pad                  the arrow keys; the last one pressed repeats while
//                          held, after 500 ms, 30 times a second
//   left and right stick   the pointer: a dead zone of 15% of the deflection,
//                          then a speed that grows with its square, up to
//                          640 pixels a second at full deflection
//   A                      the left mouse button, held while A is held
//   B, Back                Esc
//   Start, X, Y            Space
//   Guide, the rest        nothing
//
// Any number of pads play at once: their sticks add up, the left button is
// held while any pad holds A, and each pad's D-pad repeats on its own. A pad
// removed lets go of everything it held.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace platform {

class Machine;

namespace pad_rule {
inline constexpr double kDeadZone = 0.15;
inline constexpr double kFullSpeed = 640.0;                // pixels a second at full deflection
inline constexpr std::int64_t kRepeatDelay = 500'000'000;  // ns
inline constexpr std::int64_t kRepeatPeriod = 1'000'000'000 / 30;  // ns
// How often the pointer moves while a stick is out of its dead zone.
inline constexpr std::int64_t kGlidePeriod = 8'000'000;  // ns
// The longest stretch of time one step of the pointer covers: after a stall
// (a suspended process) the pointer does not leap.
inline constexpr std::int64_t kLongestGlide = 50'000'000;  // ns
}  // namespace pad_rule

// The repeat of a held key, as a keyboard's typematic or the page's touch key
// pad repeat it: once after the delay, then once every period, with no burst
// to catch up when a look comes late.
class KeyRepeat {
 public:
  void press(std::int64_t now) {
    next_ = now + pad_rule::kRepeatDelay;
    held_ = true;
  }
  void release() { held_ = false; }
  bool held() const { return held_; }
  // Whether a repeat is due at now; if so, the next one is scheduled.
  bool due(std::int64_t now);
  std::int64_t next() const { return next_; }

 private:
  bool held_ = false;
  std::int64_t next_ = 0;
};

class Gamepads {
 public:
  void button(Machine& m, int pad, int button, bool down, std::int64_t now);
  void axis(Machine& m, int pad, int axis, double value, std::int64_t now);
  void removed(Machine& m, int pad, std::int64_t now);
  // At each look: the pointer glides, a held direction repeats.
  void tick(Machine& m, std::int64_t now);
  // When the next look has something to do for the pads; INT64_MAX: nothing.
  std::int64_t next_due() const;

 private:
  struct Pad {
    int id = 0;
    std::array<bool, input::kPadButtons> held{};
    std::array<double, input::kPadAxes> axes{};
    int repeating = -1;  // the D-pad button that repeats
    KeyRepeat repeat;
  };
  Pad& pad(int id);
  bool gliding() const;
  void glide(Machine& m, std::int64_t now);
  void release(Machine& m, Pad& p, int button);

  std::vector<Pad> pads_;
  int holding_left_ = 0;         // pads that hold A
  std::int64_t glided_to_ = 0;   // the time the pointer's glide has reached
  double fx_ = 0, fy_ = 0;       // the pointer, to a fraction of a pixel
  int put_x_ = -1, put_y_ = -1;  // where the glide last put it
};

}  // namespace platform
