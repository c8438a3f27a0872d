// The window host's sleep: it lasts as long as it may, and input on the
// window's X connection, on a game controller's device node, or an ending
// signal (os/signals.h) ends it at once.
//
// SDL does not serve here: its wait for events (SDL_WaitEventTimeout) knows
// neither the signals' wake descriptor nor the controllers' nodes, and wakes
// on a timer of its own. The sleep waits on the X connection's descriptor
// together with those instead, and only Xlib says which descriptor that is,
// and which of its events it has read already and not handed to SDL.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "os/wait.h"

namespace platform::window {

class X11Wait {
 public:
  // Where the descriptors added for a sleep begin in the set.
  static constexpr std::size_t kFirstAdded = 2;

  // From the window's opening on, its X connection is watched too; false
  // when it has none (another video driver).
  bool watch(SDL_Window* window);
  bool watching() const { return display_ != nullptr; }
  // Events already read from the connection (while presenting, say): they no
  // longer make it readable, and are taken in before any sleep.
  bool events_read() const;
  // The descriptors of the next sleep: the signals' wake and the connection,
  // for more to be added from kFirstAdded on. The set is kept from sleep to
  // sleep.
  os::WaitSet& set();
  // Sleeps until a descriptor of the set is readable, a signal comes, or
  // timeout passes; false after the timeout.
  bool sleep(std::int64_t timeout_ns);

 private:
  void* display_ = nullptr;  // the X connection, once there is one
  os::WaitSet set_;
};

}  // namespace platform::window
