// The window host: the emulated PC on a real desktop, through SDL2.
//
// Supports: one window as the PC's monitor (opened at the first graphics or
// field picture, kept until the end; both displays fill one 4:3 frame,
// letterboxed and sharply scaled, HiDPI-aware; Alt+Enter and F11 toggle desktop
// fullscreen; F12 saves a screenshot, window/screenshot.h; a file it cannot keep is said over the
// picture for a few seconds as well as on standard error), the keyboard through the window
// system's text input and key presses, the pointer mapped into the 640x480 space, game controllers
// through SDL's GameController API (any number, hot-plugged; window/pads.h), a steady clock with
// sleeps that input on the X connection and signals cut short, console output on standard output
// and error. Closing the window ends the program with exit code 0, SIGINT with 130, SIGTERM with
// 143 (a second signal at once, wherever the program waits). Asked to keep the text screen
// (--keep-text-screen, as the desktop entries start the game), a program that ends with text on
// its text screen leaves the window showing it, as DOS left it on the screen. The
// window's size, place and fullscreen state are kept for the next start
// (window/settings.h), unless this start asks for its own. With TURTLES_NOTE_UNLESS_WRITTEN set
// (the launcher's, for setup on a first run), a program that ends with 0 having written no file,
// its window not closed, ends with that line on its text screen. Limitations: a real display only:
// SDL's offscreen and dummy drivers count as no display (then the mouse is absent and no window
// opens). Printable keys outside ASCII are dropped. One program at a time per process.
// Dependencies: SDL2 (private to this library), Xlib for its sleep
// (x11_wait.h), the system's clocks, signals, streams, sleep and device nodes (platform/os).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/run.h"

namespace platform {

namespace window {
class Pads;
class X11Wait;
}  // namespace window

// How the window shows itself on the desktop.
struct WindowLook {
  std::string title{};
  // The window's class (WM_CLASS), as its desktop entry's StartupWMClass names
  // it; empty: the executable's name.
  std::string window_class{};
  // The icon, icon_size x icon_size pixels of RGBA; none when null.
  int icon_size = 0;
  const std::uint8_t* icon_rgba = nullptr;
  // Whether closing it keeps its size, place and state for the next start
  // (the game's window; setup's opens as the game's was left, and keeps none).
  bool keeps_placement = false;
};

// What one start asks of the window (the command line's window options);
// the kept settings stay as they are when it asks for a size or a state.
struct WindowStart {
  std::optional<int> width{}, height{};
  std::optional<bool> fullscreen{};
  bool keep_text_screen = false;
  bool chosen() const { return width.has_value() || fullscreen.has_value(); }
};

class WindowHost : public Host {
 public:
  WindowHost(WindowLook look, WindowStart start);
  ~WindowHost() override;

  std::int64_t now_ns() override;
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream stream, std::string_view bytes) override;
  void file_written(const std::filesystem::path& file) override;
  // The window's title from now on (a replay's: its time and speed).
  void set_title(const std::string& title);
  // A warning of the window's own (a file it could not keep): on standard
  // error, and over the picture for a few seconds from the next look at the
  // input while a program runs in it.
  void warn(const std::string& line);

 private:
  friend int run_in_window(const WindowLook& look, const std::function<void()>& program,
                           const std::function<Run(WindowHost&)>& prepare,
                           const WindowStart& start);
  class Screen;
  void open_screen();
  void window_event(Machine& m, const void* event);
  void pointer_at(Machine& m, int wx, int wy);

  WindowLook look_;
  WindowStart start_;
  bool wrote_ = false;                     // the program wrote a file
  bool closed_ = false;                    // the window was closed
  std::unique_ptr<Screen> screen_;         // the open window, once there is one
  std::string warning_;                    // a warning for the picture, at the next look
  std::string warned_;                     // every warning said, one a line, for the end
  bool ended_ = false;                     // the program's last picture was presented
  int pressed_scancode_ = 0;               // the last key pressed, for the scan code of its text
  int pointer_wx_ = -1, pointer_wy_ = -1;  // the pointer in window coordinates
  std::unique_ptr<window::X11Wait> wait_;  // the sleep, on the window's X connection once open
  std::unique_ptr<window::Pads> pads_;     // the game controllers, once the window shows
};

// Runs a program in the window host; returns its exit code. prepare, if any,
// sets the host up before the run (its directory, its time of day) and gives
// the run its observer, recorder or replayer; start, what this start asks of
// the window.
int run_in_window(const WindowLook& look, const std::function<void()>& program,
                  const std::function<Run(WindowHost&)>& prepare = {},
                  const WindowStart& start = {});

// The ghost the game's races are raced beside, kept for the player with the
// window's settings (window/settings.h): kBestGhost, a recording's absolute
// path, or empty for none. A setting that cannot be read or kept gives a
// warning line.
inline constexpr const char* kBestGhost = "best";
std::string kept_ghost(std::string& warning);
void keep_ghost(const std::string& ghost, std::string& warning);

}  // namespace platform
