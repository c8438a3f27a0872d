// The window host: the emulated PC on a real desktop, through SDL2.
//
// Supports: one window as the PC's monitor (opened at the first graphics or
// field picture, kept until the end; both displays fill one 4:3 frame,
// letterboxed and sharply scaled, HiDPI-aware; Alt+Enter and F11 toggle desktop
// fullscreen), the keyboard through the window system's text input and key
// presses, the pointer mapped into the 640x480 space, game controllers through
// SDL's GameController API (any number, hot-plugged; window/pads.h), a steady clock with sleeps
// that input on the X connection and signals cut short, console output on
// standard output and error. Closing the window ends the program with exit
// code 0, SIGINT with 130, SIGTERM with 143 (a second signal at once, wherever
// the program waits). With TURTLES_KEEP_TEXT_SCREEN=1 in the environment (the
// desktop entries' launcher sets it), a program that ends with text on its text
// screen leaves the window showing it, as DOS left it on the screen.
// Limitations: a real display only: SDL's offscreen and dummy drivers count as
// no display (then the mouse is absent and no window opens). Printable keys
// outside ASCII are dropped. One program at a time per process.
// Dependencies: SDL2 (private to this library), POSIX clocks and signals.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace platform {

namespace window {
class Pads;
}

// How the window shows itself on the desktop.
struct WindowLook {
  std::string title{};
  // The window's class (WM_CLASS), as its desktop entry's StartupWMClass names
  // it; empty: the executable's name.
  std::string window_class{};
  // The icon, icon_size x icon_size pixels of RGBA; none when null.
  int icon_size = 0;
  const std::uint8_t* icon_rgba = nullptr;
};

class WindowHost : public Host {
 public:
  explicit WindowHost(WindowLook look);
  ~WindowHost() override;

  std::int64_t now_ns() override;
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream stream, std::string_view bytes) override;

 private:
  class Screen;
  void open_screen();
  void window_event(Machine& m, const void* event);
  void pointer_at(Machine& m, int wx, int wy);

  WindowLook look_;
  bool keep_asked_ = false;                // the launcher asks to keep the last text screen
  std::unique_ptr<Screen> screen_;         // the open window, once there is one
  int pressed_scancode_ = 0;               // the last key pressed, for the scan code of its text
  int pointer_wx_ = -1, pointer_wy_ = -1;  // the pointer in window coordinates
  void* x_display_ = nullptr;              // the window's X connection, when it has one
  std::unique_ptr<window::Pads> pads_;     // the game controllers, with a display
};

// Runs a program in the window host; returns its exit code. prepare, if any,
// sets the host up before the run (a recorder, a replay).
int run_in_window(const WindowLook& look, const std::function<void()>& program,
                  const std::function<void(Host&)>& prepare = {});

}  // namespace platform
