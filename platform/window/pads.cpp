/*
 * Keeps the connected game controllers open and turns SDL's events about them into the machine's
 * pad input. Events alone open and close controllers and carry their buttons and sticks. Beside
 * its SDL handle a controller may hold a device node, which serves only to wake a waiting program:
 * watch() puts the nodes into a wait set, and drain() empties those that woke. Both sides share
 * one list, keyed by SDL's instance id.
 */
#include "pads.h"

#include <algorithm>

#include "os/devices.h"
#include "platform/host.h"

namespace platform::window {

namespace {

// SDL's buttons in the standard layout; -1: none there.
int standard_button(int sdl_button) {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A:
      return input::kPadA;
    case SDL_CONTROLLER_BUTTON_B:
      return input::kPadB;
    case SDL_CONTROLLER_BUTTON_X:
      return input::kPadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return input::kPadY;
    case SDL_CONTROLLER_BUTTON_BACK:
      return input::kPadBack;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return input::kPadGuide;
    case SDL_CONTROLLER_BUTTON_START:
      return input::kPadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return input::kPadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return input::kPadRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return input::kPadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return input::kPadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return input::kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return input::kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return input::kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return input::kPadRight;
    default:
      return -1;
  }
}

// SDL's stick axes in the standard layout; the triggers are buttons there.
int standard_axis(int sdl_axis) {
  switch (sdl_axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return input::kPadLeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return input::kPadLeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return input::kPadRightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return input::kPadRightY;
    default:
      return -1;
  }
}

}  // namespace

Pads::~Pads() {
  for (const Pad& p : pads_) {
    if (p.node >= 0) os::close_device(p.node);
    SDL_GameControllerClose(p.controller);
  }
  // The quit balances a successful start() only, and comes after the controllers are closed, while
  // their handles are still valid.
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Pads::start() {
  // A is the bottom face button on every controller, whatever its label
  // says, as in the browser's standard layout.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // The controllers already connected come as events of their own.
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return started_;
}

void Pads::added(int device_index) {
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (c == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // SDL counts the opens of a controller, so closing here gives back only the extra one and the
  // listed handle stays usable.
  if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) {
    SDL_GameControllerClose(c);  // already open: the event came twice
    return;
  }
  const char* path = SDL_GameControllerPath(c);
  // A node of -1 leaves the controller working through SDL's events, but unable to wake a wait.
  const int node = path != nullptr ? os::open_device(path) : -1;
  pads_.push_back({id, c, node});
}

void Pads::removed(Machine& m, SDL_JoystickID id) {
  const auto it =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  // The machine hears of the removal first; an id that was never listed has already returned
  // without a word to it.
  input::pad_removed(m, id);
  if (it->node >= 0) os::close_device(it->node);
  SDL_GameControllerClose(it->controller);
  pads_.erase(it);
}

bool Pads::event(Machine& m, const SDL_Event& e) {
  // SDL's which is a device index when a controller is added, but an instance id in the other
  // events. A button or axis without a standard number still counts as handled.
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      added(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      removed(m, e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const int b = standard_button(e.cbutton.button); b >= 0)
        input::pad_button(m, e.cbutton.which, b, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      // SDL's axes run from -32768 to 32767: the lowest would give about -1.00003, so it is held
      // at -1.0.
      if (const int a = standard_axis(e.caxis.axis); a >= 0)
        input::pad_axis(m, e.caxis.which, a, std::max(-1.0, e.caxis.value / 32767.0));
      return true;
    default:
      return false;
  }
}

// False when some controller has no node, since input from it cannot end the wait; true with no
// controllers at all.
bool Pads::watch(os::WaitSet& set) const {
  bool all = true;
  for (const Pad& p : pads_) {
    if (p.node >= 0) {
      set.add(p.node);
    } else {
      all = false;
    }
  }
  return all;
}

void Pads::drain(const os::WaitSet& set, std::size_t first) {
  // Every entry from first on is taken for a controller's node, so other descriptors must stand
  // before it.
  for (std::size_t i = first; i < set.size(); ++i) {
    if (!set.woke(i)) continue;
    if (!os::drain_device(set.fd(i)) || set.hung_up(i)) {
      // Gone or failing: until SDL says the controller is gone, it is looked at.
      for (Pad& p : pads_)
        if (p.node == set.fd(i)) {
          os::close_device(p.node);
          p.node = -1;
        }
    }
  }
}

}  // namespace platform::window
