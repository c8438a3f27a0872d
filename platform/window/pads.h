// Game controllers through SDL's GameController API and its own database of
// controllers: any number, connected and disconnected at any moment, their
// buttons and sticks handed to the core in the standard layout (the core maps
// them, platform/core/input/gamepad.h).
//
// SDL gives no descriptor to wait on for a controller. Where SDL names a
// controller's device node (an evdev node on Linux), the node is opened once
// more, read-only, for the host's sleep to watch; a controller without one
// (SDL's virtual controllers, a node that cannot be opened) is looked at
// instead every kUnwatchedLook while it is connected.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/wait.h"

namespace platform {

class Machine;

namespace window {

class Pads {
 public:
  // How often a sleep looks while a controller it cannot watch is connected:
  // at most 8 wake-ups a second, and a press seen within 125 ms.
  static constexpr std::int64_t kUnwatchedLook = 125'000'000;

  Pads() = default;
  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;
  ~Pads();

  // Starts SDL's controllers; false when SDL cannot (then there are none).
  bool start();
  // Takes a controller event to the machine; false when e is none.
  bool event(Machine& m, const SDL_Event& e);
  // Adds the descriptors a sleep watches to the set; says whether every
  // connected controller is watched.
  bool watch(os::WaitSet& set) const;
  // Empties the watched descriptors that woke a sleep (SDL reads its own); a
  // node that fails is watched no more.
  void drain(const os::WaitSet& set, std::size_t first);

 private:
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    int node;  // the device node opened for the sleep to watch, or -1
  };
  void added(int device_index);
  void removed(Machine& m, SDL_JoystickID id);

  std::vector<Pad> pads_;
  bool started_ = false;
};

}  // namespace window
}  // namespace platform
