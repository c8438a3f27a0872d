// The emulated PC: all of its state, and the one clock that every service call
// charges its cost to. The services (free functions of the platform headers)
// forward to the current machine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/graphics.h"
#include "core/keybuffer.h"
#include "core/mouse_driver.h"
#include "core/text_screen.h"
#include "core/turtle.h"
#include "platform/host_side.h"
#include "platform/machine.h"

namespace platform {

class Machine {
 public:
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host;
  GraphicsScreen screen;
  TurtleField field;
  KeyBuffer keys;
  MouseDriver mouse;
  TextScreen text;
  int dos_error = 0;

  // Adds a cost to the clock. When the clock runs ahead of real time the host
  // sleeps until it; when real time has run far ahead, the clock moves up to it
  // (no catch-up burst).
  void charge(std::int64_t ns);
  void charge_pixels(long pixels);
  // The cost of a call that asks for input: the pointer and its buttons, or
  // whether a key waits. Once such calls have given the same answers for a
  // while, with no other service between them, the program is waiting for the
  // player, and the host waits for input instead of letting it look again and
  // again. The answer the call then gives is the one of the moment it wakes.
  void charge_poll(std::int64_t ns);
  // Emulated time in nanoseconds, on the host's clock.
  std::int64_t now() const { return deadline_; }

  // The time-of-day clock, in nanoseconds since midnight.
  std::int64_t time_of_day() const;
  void set_time_of_day(std::int64_t ns_since_midnight);

  Monitor monitor() const { return monitor_; }
  void set_monitor(Monitor mode);

  // Something visible changed; the host presents a new frame when it is due.
  void touch() { dirty_ = true; }
  bool take_dirty() {
    const bool was = dirty_;
    dirty_ = false;
    return was;
  }
  // The picture the monitor shows now, pointer included.
  Frame compose() const;
  // The same into out, frame_width() * frame_height() pixels of bytes each: 3
  // (RGB) or 4 (RGBA, alpha 255).
  void compose(std::uint8_t* out, int bytes) const;
  int frame_width() const;
  int frame_height() const;
  // Brings a kept frame up to what compose() gives now, composing only the
  // pixels written since the last update, the pointer's old and new places,
  // and everything after a mode switch or a palette change. One kept frame per
  // machine: an update takes the displays' record of what was written.
  void update(KeptFrame& kept);

  // Ends the program with exit code 1 and a one-line report: a service was
  // used in a way the PC does not allow (drawing on a closed screen).
  [[noreturn]] void fault(std::string_view what);

 private:
  // What an input call can answer; the same state gives the same answers.
  struct InputState {
    unsigned buttons;
    int x, y;
    bool key;
    friend bool operator==(const InputState&, const InputState&) = default;
  };
  InputState input_state() const;
  void advance(std::int64_t ns);

  std::int64_t deadline_;
  std::int64_t tod_base_;  // time of day at deadline_ == 0
  // The current run of input calls with unchanged answers, if any.
  bool polling_ = false;
  InputState polled_{};
  std::int64_t polling_since_ = 0;
  Monitor monitor_ = Monitor::text;
  bool dirty_ = true;
};

// The machine the running program works on.
Machine& machine();

}  // namespace platform
