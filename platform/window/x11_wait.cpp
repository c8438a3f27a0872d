// The window host's sleep on its X connection (x11_wait.h).
#include "x11_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "os/signals.h"

namespace platform::window {

bool X11Wait::watch(SDL_Window* window) {
  SDL_SysWMinfo wm;
  // SDL reads the version to know the struct's layout, so it is filled in first.
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11)
    display_ = wm.info.x11.display;
  return display_ != nullptr;
}

// Events Xlib has already queued no longer make the connection readable, so a sleep would miss
// them.
bool X11Wait::events_read() const {
  return display_ != nullptr && QLength(static_cast<Display*>(display_)) > 0;
}

os::WaitSet& X11Wait::set() {
  const int connection =
      display_ != nullptr ? ConnectionNumber(static_cast<Display*>(display_)) : -1;
  set_.clear();
  // Added first because sleep() asks for it as entry 0.
  set_.add(os::signal_wake_fd());
  set_.add(connection);
  return set_;
}

bool X11Wait::sleep(std::int64_t timeout_ns) {
  if (!set_.sleep(timeout_ns)) return false;
  // Undrained, it would end the next sleep at once.
  if (set_.woke(0)) os::drain_signal_wake();
  return true;
}

}  // namespace platform::window
