// The emulated PC: all of its state, and the one clock that every service call
// charges its cost to. The services (free functions of the platform headers)
// forward to the current machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/field/turtle.h"
#include "core/input/gamepad.h"
#include "core/input/keybuffer.h"
#include "core/input/mouse_driver.h"
#include "core/time/scheduler.h"
#include "core/video/graphics.h"
#include "core/video/layers.h"
#include "core/video/text_screen.h"
#include "platform/host.h"
#include "platform/run.h"

namespace platform {

class Machine {
 public:
  Machine(Host& host, const Run& how);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host;
  Observer* const observer;  // who watches the run, if anyone
  GraphicsScreen screen;
  TurtleField field;
  KeyBuffer keys;
  MouseDriver mouse;
  Gamepads pads;
  TextScreen text;
  Layers layers;  // over the picture presented, never in it
  Scheduler clock;
  int dos_error = 0;

  // Adds a cost to the clock (see Scheduler::charge).
  void charge(std::int64_t ns) { clock.charge(ns); }
  void charge_pixels(long pixels);
  // The cost of a call that asks for input (see Scheduler::charge_poll).
  void charge_poll(std::int64_t ns) { clock.charge_poll(ns); }
  // Emulated time in nanoseconds, on the host's clock.
  std::int64_t now() const { return clock.now(); }

  // The time-of-day clock, in nanoseconds since midnight.
  std::int64_t time_of_day() const;
  void set_time_of_day(std::int64_t ns_since_midnight);

  Monitor monitor() const { return monitor_; }
  void set_monitor(Monitor mode);

  // Something visible changed; a new frame is presented when it is due.
  void touch() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  bool take_dirty() {
    const bool was = dirty_;
    dirty_ = false;
    return was;
  }

  // The console's bytes, to the host and whoever watches. A report (the
  // error stream) goes on the text screen as well.
  void console(Stream stream, std::string_view bytes);
  // Ends the program with exit code 1 and a one-line report: a service was
  // used in a way the PC does not allow (drawing on a closed screen).
  [[noreturn]] void fault(std::string_view what);

 private:
  void report_on_text_screen(std::string_view line);

  std::int64_t tod_base_;  // time of day at emulated time 0
  Monitor monitor_ = Monitor::text;
  bool dirty_ = true;
};

// The machine the running program works on.
Machine& machine();

// Runs fn until it returns or the program ends; the exit code, 0 when it returns.
int catch_exit(const std::function<void()>& fn);

}  // namespace platform
