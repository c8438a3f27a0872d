// A run watched through callbacks (platform/observer.h): what a test or a
// benchmark looks at of a headless run, given to the run as its observer.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/observer.h"

namespace testing_support {

struct Watch : platform::Observer {
  // Called with every frame presented, with its time on the host's clock;
  // without it the headless host composes none.
  std::function<void(std::int64_t at_ns, const platform::Frame&)> frame;
  // Called after every wait of the clock (about each millisecond of virtual
  // time): an autopilot or a watcher. With it the program polls on where it
  // would wait for the player, and the run is no longer held to its script.
  std::function<void(platform::Machine&)> tick;

  bool on_input_wait(platform::Machine&) override { return !tick; }
  void on_resume(platform::Machine& m) override {
    if (tick) tick(m);
  }
  void on_frame(platform::Machine&, std::int64_t at_ns, const platform::Frame& f) override {
    if (frame) frame(at_ns, f);
  }
  bool watches_frames() const override { return static_cast<bool>(frame); }
};

}  // namespace testing_support
