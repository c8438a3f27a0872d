#include "window/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/machine.h"
#include "keys.h"
#include "screen.h"

namespace platform {

namespace {

// How often the window's events are looked at while the program waits: often
// enough for input to feel immediate, rarely enough that a program busy-polling
// the mouse leaves the processor idle. A wait ends at the first look at or
// after its deadline: waking in between would show nothing new, and the
// lateness, under one period, is absorbed by the next deadline.
constexpr std::int64_t kLookPeriod = 8'000'000;

volatile std::sig_atomic_t pending_signal = 0;
extern "C" void on_signal(int sig) { pending_signal = sig; }

struct sigaction previous_int, previous_term;

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGTERM, &action, &previous_term);
}

void restore_signal_handlers() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
}

void sleep_until(std::int64_t ns) {
  const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  // An interruption is a signal: the caller looks at it and sleeps again.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: the text is lost, as on a PC
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

unsigned button_bit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseDriver::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseDriver::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseDriver::kMiddle;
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

}  // namespace

WindowHost::WindowHost(std::string title) : title_(std::move(title)) {
  install_signal_handlers();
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
    display_ = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
               std::strcmp(driver, "dummy") != 0;
    if (!display_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0') {
    // A display was named but could not be used: say why, beside the
    // program's own message about the missing mouse or screen.
    console_err(std::string("Cannot open the display ") + name + " (" + SDL_GetError() + ")");
  }
}

WindowHost::~WindowHost() {
  screen_.reset();
  SDL_Quit();
  restore_signal_handlers();
}

std::int64_t WindowHost::now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void WindowHost::wait_until(Machine& m, std::int64_t deadline_ns) {
  for (;;) {
    if (pending_signal != 0) exit_program(128 + pending_signal);
    const std::int64_t now = now_ns();
    if (now >= next_look_) look(m, now);
    if (now >= deadline_ns) return;
    sleep_until(next_look_);
  }
}

void WindowHost::poll(Machine& m, std::int64_t real_ns) {
  if (pending_signal != 0) exit_program(128 + pending_signal);
  if (real_ns >= next_look_) look(m, real_ns);
}

void WindowHost::look(Machine& m, std::int64_t now) {
  next_look_ = now + kLookPeriod;
  if (!display_) return;
  pump(m);
  if (!screen_) return;
  if (m.take_dirty() || screen_->dump_asked()) frame_due_ = true;
  if (!frame_due_ && !redraw_) return;
  if (now >= next_frame_) {
    // Composed now, from what the machine shows at this moment.
    if (frame_due_) screen_->show(m);
    if (redraw_) screen_->redraw();
    frame_due_ = redraw_ = false;
    next_frame_ = now + frame_period_;
  } else {
    next_look_ = std::min(next_look_, next_frame_);
  }
}

void WindowHost::pump(Machine& m) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        exit_program(0);
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            exit_program(0);
          case SDL_WINDOWEVENT_FOCUS_LOST:
            m.mouse.set_buttons(0);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (pointer_wx_ >= 0) pointer_at(m, pointer_wx_, pointer_wy_);
            redraw_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        pressed_scancode_ = e.key.keysym.scancode;
        if (window::is_window_key(e.key.keysym)) {
          if (e.key.repeat == 0 && screen_) screen_->toggle_fullscreen();
        } else if (const auto key = window::key_from_press(e.key.keysym)) {
          m.keys.push(key->character, key->scan);
        }
        break;
      case SDL_TEXTINPUT:
        for (const char* c = e.text.text; *c != '\0'; ++c)
          if (const auto key =
                  window::key_from_text(*c, static_cast<SDL_Scancode>(pressed_scancode_)))
            m.keys.push(key->character, key->scan);
        break;
      case SDL_MOUSEMOTION:
        pointer_at(m, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        pointer_at(m, e.button.x, e.button.y);
        const unsigned bit = button_bit(e.button.button);
        const unsigned now = m.mouse.buttons();
        m.mouse.set_buttons(e.type == SDL_MOUSEBUTTONDOWN ? now | bit : now & ~bit);
        break;
      }
      default:
        break;
    }
  }
}

void WindowHost::pointer_at(Machine& m, int wx, int wy) {
  pointer_wx_ = wx;
  pointer_wy_ = wy;
  if (!screen_) return;
  const SDL_Point p = screen_->to_pc(wx, wy);
  const int x = m.mouse.x(), y = m.mouse.y();
  m.mouse.move_to(p.x, p.y);
  if (m.mouse.visible() && (m.mouse.x() != x || m.mouse.y() != y)) m.touch();
}

void WindowHost::set_monitor(Machine&, Monitor mode) {
  if (mode == Monitor::text || screen_ || !display_) return;
  auto screen = std::make_unique<Screen>(title_);
  if (!screen->ok()) {
    console_err("Cannot open the window: " + screen->error());
    exit_program(1);
  }
  screen_ = std::move(screen);
  frame_period_ = screen_->refresh_period_ns();
  next_frame_ = 0;
  SDL_StartTextInput();
}

void WindowHost::console_out(std::string_view bytes) { write_all(STDOUT_FILENO, bytes); }

void WindowHost::console_err(std::string_view line) {
  std::string text(line);
  text += '\n';
  write_all(STDERR_FILENO, text);
}

bool WindowHost::console_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::int64_t WindowHost::start_time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const std::int64_t seconds = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return seconds * 1'000'000'000 + now.tv_nsec;
}

int run_in_window(const std::function<void()>& program) {
  WindowHost host(program_invocation_short_name);
  return run(host, program);
}

}  // namespace platform
