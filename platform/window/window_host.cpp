#include "window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keys.h"
#include "pads.h"
#include "platform/picture.h"
#include "platform/program.h"
#include "process.h"
#include "screen.h"

namespace platform {

namespace {

// Where input cannot wake a sleep (no X connection to watch), it is looked for
// this often.
constexpr std::int64_t kUnwatchedLook = 8'000'000;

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

Host::Settings settings_here() {
  process::begin();
  Host::Settings s;
  s.terminal = isatty(STDOUT_FILENO) == 1;
  s.start_time_of_day_ns = process::time_of_day_ns();
  return s;
}

}  // namespace

WindowHost::WindowHost(WindowLook look) : Host(settings_here()), look_(std::move(look)) {
  // SDL names the X window's class from the environment, else from the
  // executable; one set for the desktop wins.
  if (!look_.window_class.empty()) setenv("SDL_VIDEO_X11_WMCLASS", look_.window_class.c_str(), 0);
  // A setting of the launcher, not of the program: the programs read no environment.
  const char* keep = std::getenv("TURTLES_KEEP_TEXT_SCREEN");
  keep_asked_ = keep != nullptr && std::strcmp(keep, "1") == 0;
  // The program's own handlers end it with the signal's exit code; SDL's would
  // turn SIGINT and SIGTERM into a close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without a Wayland session, asking the Wayland backend only prints a
  // complaint on stderr that is not the program's own; SDL_VIDEODRIVER in the
  // environment still wins over this.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  // Where the screen draws on the window's own surface (see screen.h), it is
  // the X server's memory, not a texture of a GL done in software.
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (init_video()) {
    // Without a display SDL quietly falls back to drivers that show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    settings.display = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                       std::strcmp(driver, "dummy") != 0;
    if (!settings.display) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Controllers play only where the window shows the game.
    if (settings.display) {
      pads_ = std::make_unique<window::Pads>();
      if (!pads_->start()) pads_.reset();
    }
  } else if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0') {
    // A display was named but could not be used: say why, beside the
    // program's own message about the missing mouse or screen.
    write_console(Stream::err,
                  std::string("Cannot open the display ") + name + " (" + SDL_GetError() + ")\n");
  }
}

WindowHost::~WindowHost() {
  pads_.reset();
  screen_.reset();
  SDL_Quit();
  process::end();
}

std::int64_t WindowHost::now_ns() { return process::now_ns(); }

Wake WindowHost::sleep_until(std::int64_t, std::int64_t latest_ns) {
  // Each wake-up costs: the sleep lasts as long as it may, and input on the X
  // connection or a controller's device node, or a signal, ends it at once.
  auto* display = static_cast<Display*>(x_display_);
  // Events already read from the connection (while presenting, say) no
  // longer make it readable: they are taken in first.
  if (display != nullptr &&
      (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)))
    return Wake::input;
  const std::int64_t now = now_ns();
  if (display == nullptr) latest_ns = std::min(latest_ns, now + kUnwatchedLook);
  std::vector<pollfd> watched{{process::wake_fd(), POLLIN, 0},
                              {display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0}};
  if (pads_ && !pads_->watch(watched))
    latest_ns = std::min(latest_ns, now + window::Pads::kUnwatchedLook);
  const std::int64_t left = latest_ns - now;
  if (left <= 0) return Wake::deadline;
  const timespec t{static_cast<time_t>(left / 1'000'000'000),
                   static_cast<long>(left % 1'000'000'000)};
  if (ppoll(watched.data(), watched.size(), &t, nullptr) <= 0) return Wake::deadline;
  if (watched[0].revents != 0) process::drain_wake();
  if (pads_) pads_->drain(watched, 2);
  return Wake::input;
}

void WindowHost::take_input(Machine& m) {
  if (const int sig = process::pending_signal(); sig != 0) input::end_program(m, 128 + sig);
  if (!settings.display) return;
  // The window tests' dump is made at a present.
  if (screen_ && screen_->dump_asked()) input::picture_lost(m);
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (pads_ && pads_->event(m, e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        input::end_program(m, 0);
      case SDL_WINDOWEVENT:
        window_event(m, &e.window);
        break;
      case SDL_KEYDOWN:
        pressed_scancode_ = e.key.keysym.scancode;
        if (window::is_window_key(e.key.keysym)) {
          if (e.key.repeat == 0 && screen_) screen_->toggle_fullscreen();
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

bool WindowHost::present(Machine& m, const Picture& picture) {
  // The window opens with the first graphics or field picture.
  if (!screen_) {
    if (picture.monitor == Monitor::text || !settings.display) return true;
    open_screen();
  }
  screen_->present(picture);
  if (screen_->dump_asked()) screen_->dump(picture::compose(m));
  return true;
}

void WindowHost::open_screen() {
  auto screen = std::make_unique<Screen>(look_);
  if (!screen->ok()) {
    write_console(Stream::err, "Cannot open the window: " + screen->error() + "\n");
    exit_program(1);
  }
  screen_ = std::move(screen);
  // The X connection is what a sleep watches for input.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(screen_->id()), &wm) == SDL_TRUE &&
      wm.subsystem == SDL_SYSWM_X11)
    x_display_ = wm.info.x11.display;
  frame_period_ns = screen_->refresh_period_ns();
  // A program that never opened its window leaves none open at its end.
  settings.keep_text_screen = keep_asked_;
  SDL_StartTextInput();
}

void WindowHost::write_console(Stream stream, std::string_view bytes) {
  if (!process::write_all(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO, bytes))
    exit_program(128 + process::pending_signal());
}

int run_in_window(const WindowLook& look, const std::function<void()>& program,
                  const std::function<void(Host&)>& prepare) {
  WindowHost host(look);
  if (prepare) prepare(host);
  const int code = run(host, program);
  // A signal while the ended program's text screen was kept ends it as a
  // signal does anywhere else.
  return process::pending_signal() != 0 ? 128 + process::pending_signal() : code;
}

}  // namespace platform
