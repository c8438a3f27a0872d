#include "window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "keys.h"
#include "os/real_clock.h"
#include "os/signals.h"
#include "os/streams.h"
#include "pads.h"
#include "platform/console.h"
#include "platform/layers.h"
#include "platform/picture.h"
#include "platform/program.h"
#include "screenshot.h"
#include "settings.h"
#include "window_screen.h"
#include "x11_wait.h"

namespace platform {

namespace {

unsigned button_bit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kLeftButton;
    case SDL_BUTTON_RIGHT:
      return kRightButton;
    case SDL_BUTTON_MIDDLE:
      return kMiddleButton;
    default:
      return 0;
  }
}

// An X server that is busy (just started, or serving many clients at once) can
// refuse a connection for a moment: a display that is named gets a few tries.
bool init_video() {
  const char* name = std::getenv("DISPLAY");
  const int tries = name != nullptr && *name != '\0' ? 10 : 1;
  for (int i = 0; i < tries; ++i) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (i + 1 < tries) SDL_Delay(100);
  }
  return false;
}

// The process made ready for a program first: its standard streams kept
// open, the signals that end it caught.
Host::Settings settings_here() {
  os::keep_standard_streams();
  os::catch_ending_signals();
  Host::Settings s;
  s.terminal = os::output_is_terminal();
  s.start_time_of_day_ns = os::time_of_day_ns();
  return s;
}

}  // namespace

WindowHost::WindowHost(WindowLook look, WindowStart start)
    : Host(settings_here()),
      look_(std::move(look)),
      start_(start),
      wait_(std::make_unique<window::X11Wait>()) {
  // SDL names the X window's class from the environment, else from the
  // executable; one set for the desktop wins.
  if (!look_.window_class.empty())
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", look_.window_class.c_str(), 0);
  // The program's own handlers end it with the signal's exit code; SDL's would
  // turn SIGINT and SIGTERM into a close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without a Wayland session, asking the Wayland backend only prints a
  // complaint on stderr that is not the program's own; SDL_VIDEODRIVER in the
  // environment still wins over this.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  // Where the screen draws on the window's own surface (see window_screen.h), it is
  // the X server's memory, not a texture of a GL done in software.
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Until the window's X connection is there to watch, the core wakes the
  // host to look for input.
  input_wakes = false;
  if (init_video()) {
    // Without a display SDL quietly falls back to drivers that show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    settings.display = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                       std::strcmp(driver, "dummy") != 0;
    if (!settings.display) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0') {
    // A display was named but could not be used: say why, beside the
    // program's own message about the missing mouse or screen.
    write_console(Stream::err,
                  std::string("Cannot open the display ") + name + " (" + SDL_GetError() + ")\n");
  }
}

WindowHost::~WindowHost() {
  // The window as the player left it, for the next start; one start's choice
  // leaves what was kept as it was.
  std::string warning;
  if (screen_ && look_.keeps_placement && !start_.chosen() &&
      !window::save_settings(window::settings_path(), screen_->placement(), warning) &&
      !warning.empty())
    write_console(Stream::err, warning + "\n");
  pads_.reset();
  screen_.reset();
  SDL_Quit();
  os::release_ending_signals();
}

std::int64_t WindowHost::now_ns() { return os::steady_ns(); }

Wake WindowHost::sleep_until(std::int64_t, std::int64_t latest_ns) {
  // Each wake-up costs: the sleep lasts as long as it may (x11_wait.h).
  // Events already read are taken in first.
  if (wait_->watching() && (wait_->events_read() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)))
    return Wake::input;
  const std::int64_t now = now_ns();
  os::WaitSet& watched = wait_->set();
  if (pads_ && !pads_->watch(watched))
    latest_ns = std::min(latest_ns, now + window::Pads::kUnwatchedLook);
  const std::int64_t left = latest_ns - now;
  if (left <= 0 || !wait_->sleep(left)) return Wake::deadline;
  if (pads_) pads_->drain(watched, window::X11Wait::kFirstAdded);
  return Wake::input;
}

void WindowHost::take_input(Machine& m) {
  if (const int sig = os::pending_signal(); sig != 0) input::end_program(m, 128 + sig);
  if (!settings.display) return;
  if (!warning_.empty()) show_warning(m, std::exchange(warning_, {}));
  // The text the program ends with, kept shown, shows them all again.
  if (ended_ && !warned_.empty()) keep_warnings(m, std::exchange(warned_, {}));
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (pads_ && pads_->event(m, e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        input::end_program(m, 0);
      case SDL_WINDOWEVENT:
        window_event(m, &e.window);
        break;
      case SDL_KEYDOWN:
        pressed_scancode_ = e.key.keysym.scancode;
        if (window::is_window_key(e.key.keysym)) {
          if (e.key.repeat == 0 && screen_) screen_->toggle_fullscreen();
        } else if (window::is_screenshot_key(e.key.keysym)) {
          // A failed screenshot costs the game nothing but its warning.
          if (e.key.repeat != 0) break;
          const std::string why = window::save_screenshot(
              m, look_.window_class.empty() ? "turtles" : look_.window_class);
          if (!why.empty()) warn(why);
        } else if (const auto key = window::key_from_press(e.key.keysym)) {
          input::key(m, key->character, key->scan);
        }
        break;
      case SDL_TEXTINPUT:
        for (const char* c = e.text.text; *c != '\0'; ++c)
          if (const auto key =
                  window::key_from_text(*c, static_cast<SDL_Scancode>(pressed_scancode_)))
            input::key(m, key->character, key->scan);
        break;
      case SDL_MOUSEMOTION:
        pointer_at(m, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        pointer_at(m, e.button.x, e.button.y);
        input::button_down(m, button_bit(e.button.button));
        break;
      case SDL_MOUSEBUTTONUP:
        pointer_at(m, e.button.x, e.button.y);
        input::button_up(m, button_bit(e.button.button));
        break;
      default:
        break;
    }
  }
}

void WindowHost::window_event(Machine& m, const void* event) {
  switch (static_cast<const SDL_WindowEvent*>(event)->event) {
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      input::end_program(m, 0);
    case SDL_WINDOWEVENT_FOCUS_LOST:
      input::release_all(m);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (pointer_wx_ >= 0) pointer_at(m, pointer_wx_, pointer_wy_);
      input::picture_lost(m);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      input::picture_lost(m);
      break;
    default:
      break;
  }
}

void WindowHost::pointer_at(Machine& m, int wx, int wy) {
  pointer_wx_ = wx;
  pointer_wy_ = wy;
  if (!screen_) return;
  const display::Point p = screen_->to_pc(wx, wy);
  input::pointer_at(m, p.x, p.y);
}

bool WindowHost::present(Machine&, const Picture& picture) {
  ended_ = ended_ || picture.last;
  // The window opens with the first graphics or field picture.
  if (screen_) {
    screen_->present(picture);
    return true;
  }
  if (picture.monitor == Monitor::text || !settings.display) return true;
  open_screen();
  screen_->present(picture);
  // Controllers play only where the window shows the game; starting them
  // (a millisecond and more) waits until it shows its first picture.
  pads_ = std::make_unique<window::Pads>();
  if (!pads_->start()) pads_.reset();
  return true;
}

void WindowHost::open_screen() {
  std::string warning;
  const auto kept = window::load_settings(window::settings_path(), warning);
  if (!warning.empty()) write_console(Stream::err, warning + "\n");
  auto screen = std::make_unique<Screen>(look_, window::opening(kept, start_, Screen::screens()));
  if (!screen->ok()) {
    write_console(Stream::err, "Cannot open the window: " + screen->error() + "\n");
    exit_program(1);
  }
  screen_ = std::move(screen);
  // The X connection is what a sleep watches for input.
  input_wakes = wait_->watch(SDL_GetWindowFromID(screen_->id()));
  frame_period_ns = screen_->refresh_period_ns();
  // A program that never opened its window leaves none open at its end.
  settings.keep_text_screen = start_.keep_text_screen;
  SDL_StartTextInput();
}

void WindowHost::write_console(Stream stream, std::string_view bytes) {
  if (!os::write_output(bytes, stream == Stream::err)) exit_program(128 + os::pending_signal());
}

void WindowHost::warn(const std::string& line) {
  write_console(Stream::err, line + "\n");
  warning_ = line;
  warned_ += (warned_.empty() ? "" : "\n") + line;
}

void WindowHost::file_written(const std::filesystem::path&) { wrote_ = true; }

void WindowHost::set_title(const std::string& title) {
  look_.title = title;
  if (screen_) SDL_SetWindowTitle(SDL_GetWindowFromID(screen_->id()), title.c_str());
}

int run_in_window(const WindowLook& look, const std::function<void()>& program,
                  const std::function<Run(WindowHost&)>& prepare, const WindowStart& start) {
  WindowHost host(look, start);
  const Run how = prepare ? prepare(host) : Run{};
  const int code = run(host, program, how);
  // A program the launcher started to write a file (setup on a first run)
  // that ended with 0 without writing any and without being closed: the
  // launcher's reason is its last text, kept in sight as the program's own
  // would be (and on standard output).
  const char* note = std::getenv("TURTLES_NOTE_UNLESS_WRITTEN");
  if (note != nullptr && *note != '\0' && code == 0 && !host.wrote_ && !host.closed_ &&
      os::pending_signal() == 0) {
    const std::string_view text = note;
    // The launcher's note is no part of the program's run: only watched.
    run(host,
        [text] {
          for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            WRITELN(text.substr(at, end - at));
            at = end + 1;
          }
        },
        {.observer = how.observer});
  }
  // A signal while the ended program's text screen was kept ends it as a
  // signal does anywhere else.
  return os::pending_signal() != 0 ? 128 + os::pending_signal() : code;
}

}  // namespace platform
