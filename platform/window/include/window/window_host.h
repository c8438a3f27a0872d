// The window host: the emulated PC on a real desktop, through SDL2.
//
// Supports: one window as the PC's monitor (opened at the first graphics or
// field mode, kept until the end; both displays fill one 4:3 frame, letterboxed
// and sharply scaled, HiDPI-aware; Alt+Enter and F11 toggle desktop
// fullscreen), the keyboard through the window system's text input and key
// presses, the pointer mapped into the 640x480 space, a steady clock with sleeps
// to absolute deadlines that input on the X connection and signals cut short,
// console output on standard output and on the text screen. Closing the window
// ends the program with exit code 0, SIGINT with 130, SIGTERM with 143 (a
// second signal at once, wherever the program waits). Standard input, output
// and error that are closed at the start are opened on /dev/null. With
// TURTLES_KEEP_TEXT_SCREEN=1 in the environment (the desktop entries' launcher
// sets it), a program that ends with text on its text screen leaves the window
// showing it until a key, a click or the close request, at most 10 s, as DOS
// left it on the screen.
// Limitations: a real display only: SDL's offscreen and dummy drivers count as
// no display (then the mouse is absent and no window opens). Printable keys
// outside ASCII are dropped. One program at a time per process.
// Dependencies: SDL2 (private to this library), POSIX clocks and signals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform {

class WindowHost : public Host {
 public:
  // title: the window's title.
  explicit WindowHost(std::string title);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  std::int64_t now_ns() override;
  void wait_until(Machine& m, std::int64_t deadline_ns) override;
  void poll(Machine& m, std::int64_t real_ns) override;
  void interrupted() override;
  void wait_for_input(Machine& m, std::int64_t bound_ns) override;
  bool has_display() override { return display_; }
  void set_monitor(Machine& m, Monitor mode) override;
  void console_out(std::string_view bytes) override;
  void console_err(std::string_view line) override;
  bool console_is_terminal() override;
  std::int64_t start_time_of_day_ns() override;
  std::filesystem::path directory() override { return "."; }
  void on_exit(Machine& m, int code) override;

 private:
  class Screen;
  // Takes in the window's events and presents a frame when one is due.
  void look(Machine& m, std::int64_t now);
  void pump(Machine& m);
  // Sleeps until ns, or until events arrive on the X connection, or a signal.
  void sleep_until(std::int64_t ns);
  void pointer_at(Machine& m, int wx, int wy);
  void keep_text_screen(Machine& m);

  std::string title_;
  bool display_ = false;
  bool keep_text_screen_ = false;          // the text screen stays shown at the end
  bool closed_ = false;                    // the player closed the window
  std::unique_ptr<Screen> screen_;         // the open window, once there is one
  std::int64_t next_look_ = 0;             // next look at the window's events
  std::int64_t next_frame_ = 0;            // earliest time of the next frame
  std::int64_t frame_period_ = 0;          // one refresh of the display
  bool frame_due_ = false;                 // the machine's picture changed since the last frame
  bool redraw_ = false;                    // the window lost its picture (resized, exposed)
  int pressed_scancode_ = 0;               // the last key pressed, for the scan code of its text
  int pointer_wx_ = -1, pointer_wy_ = -1;  // the pointer in window coordinates
  void* x_display_ = nullptr;              // the window's X connection, when it has one
  bool events_waiting_ = false;            // the X connection has events to take in
  bool input_arrived_ = false;             // input came in since the wait for it began
};

// Runs a program in the window host, the window titled after the executable;
// returns its exit code. What the programs' main() calls.
int run_in_window(const std::function<void()>& program);

}  // namespace platform
