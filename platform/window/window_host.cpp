#include "window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "keys.h"
#include "platform/host_side.h"
#include "screen.h"

namespace platform {

namespace {

// How often the window is looked at (its events taken in, a changed frame
// presented) while the program's clock runs ahead. Input on the X connection
// cuts a sleep short at once; between inputs, waking more often would show
// nothing new. A wait ends at the first look at or after its deadline: the
// lateness, under one period, is absorbed by the next deadline.
constexpr std::int64_t kLookPeriod = 8'000'000;
// How long at most a program's last text screen stays shown, and how often
// input is looked for meanwhile where the X connection cannot be watched.
constexpr std::int64_t kKeepTextScreen = 10'000'000'000, kKeptLookPeriod = 100'000'000;

// SIGINT and SIGTERM end the program with 128 + the signal. The first one is
// noted and cuts short the system call the program waits in (the handlers do
// not restart calls), and the program ends at the next look at the note. The
// window system makes its own calls again when they are cut short, so a
// program that waits on a display that does not answer would never look: it
// is ended from the handlers after a grace time. A second signal ends the
// program at once, wherever it waits.
constexpr unsigned kGraceSeconds = 1;

volatile std::sig_atomic_t pending_signal = 0;
// Written to by the signal handler, so that a wait for input wakes at once (a
// self-pipe: SDL's own wake-up is not safe to call from a handler).
int wake_pipe[2] = {-1, -1};
extern "C" void on_signal(int sig) {
  if (pending_signal != 0) _exit(128 + sig);
  pending_signal = sig;
  const int saved = errno;
  const char byte = 0;
  if (wake_pipe[1] >= 0) (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved;
  alarm(kGraceSeconds);
}
extern "C" void on_grace_over(int) { _exit(128 + pending_signal); }

void end_if_signalled() {
  if (pending_signal != 0) exit_program(128 + pending_signal);
}

struct sigaction previous_int, previous_term, previous_alarm;

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call must return to look at the note
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGTERM, &action, &previous_term);
  action.sa_handler = on_grace_over;
  sigaction(SIGALRM, &action, &previous_alarm);
}

// A standard descriptor that was closed when the program started is opened on
// /dev/null, so that no later descriptor (the display's connection) takes its
// number and receives the text meant for it.
void keep_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void restore_signal_handlers() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
  alarm(0);
  sigaction(SIGALRM, &previous_alarm, nullptr);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      end_if_signalled();
      continue;
    }
    if (n <= 0) return;  // nowhere to write to: the text is lost, as on a PC
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

}  // namespace

WindowHost::WindowHost(std::string title) : title_(std::move(title)) {
  keep_standard_descriptors();
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = -1;
  install_signal_handlers();
  // A setting of the launcher, not of the program: the programs read no environment.
  const char* keep = std::getenv("TURTLES_KEEP_TEXT_SCREEN");
  keep_text_screen_ = keep != nullptr && std::strcmp(keep, "1") == 0;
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
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

std::int64_t WindowHost::now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void WindowHost::wait_until(Machine& m, std::int64_t deadline_ns) {
  for (;;) {
    end_if_signalled();
    const std::int64_t now = now_ns();
    if (now >= next_look_ || events_waiting_) look(m, now);
    if (now >= deadline_ns) return;
    sleep_until(next_look_);
  }
}

void WindowHost::wait_for_input(Machine& m, std::int64_t bound_ns) {
  // Without the X connection to watch, input is looked for at the usual pace.
  if (x_display_ == nullptr) bound_ns = std::min(bound_ns, now_ns() + kLookPeriod);
  input_arrived_ = false;
  for (;;) {
    end_if_signalled();
    const std::int64_t now = now_ns();
    look(m, now);
    if (input_arrived_ || now >= bound_ns) return;
    sleep_until(frame_due_ || redraw_ ? std::min(bound_ns, next_frame_) : bound_ns);
  }
}

void WindowHost::sleep_until(std::int64_t ns) {
  auto* display = static_cast<Display*>(x_display_);
  // Events already read from the connection (while presenting, say) no
  // longer make it readable: they are taken in before sleeping.
  if (display != nullptr &&
      (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))) {
    events_waiting_ = true;
    return;
  }
  const std::int64_t left = ns - now_ns();
  if (left <= 0) return;
  pollfd watched[2] = {{wake_pipe[0], POLLIN, 0},
                       {display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0}};
  // Deadlines are absolute; an interruption is a signal, which the caller
  // looks at.
  const timespec t{static_cast<time_t>(left / 1'000'000'000),
                   static_cast<long>(left % 1'000'000'000)};
  if (ppoll(watched, 2, &t, nullptr) <= 0) return;
  if (watched[1].revents != 0) events_waiting_ = true;
  char drained[16];
  if (watched[0].revents != 0)
    while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
}

void WindowHost::poll(Machine& m, std::int64_t real_ns) {
  end_if_signalled();
  if (real_ns >= next_look_) look(m, real_ns);
}

void WindowHost::look(Machine& m, std::int64_t now) {
  next_look_ = now + kLookPeriod;
  events_waiting_ = false;
  if (!display_) return;
  pump(m);
  if (!screen_) return;
  if (picture::take_changed(m) || screen_->dump_asked()) frame_due_ = true;
  if (!frame_due_ && !redraw_) return;
  if (now >= next_frame_) {
    // Composed now, from what the machine shows at this moment.
    if (frame_due_) {
      screen_->show(m, redraw_);
    } else {
      screen_->redraw();
    }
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
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        input_arrived_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_arrived_ = true;
        break;
      default:
        break;
    }
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        exit_program(0);
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            exit_program(0);
          case SDL_WINDOWEVENT_FOCUS_LOST:
            input::release_all(m);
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
      case SDL_MOUSEBUTTONUP: {
        pointer_at(m, e.button.x, e.button.y);
        const unsigned bit = button_bit(e.button.button);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          input::button_down(m, bit);
        } else {
          input::button_up(m, bit);
        }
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
  input::pointer_at(m, p.x, p.y);
}

void WindowHost::set_monitor(Machine&, Monitor mode) {
  if (mode == Monitor::text || screen_ || !display_) return;
  auto screen = std::make_unique<Screen>(title_);
  if (!screen->ok()) {
    console_err("Cannot open the window: " + screen->error());
    exit_program(1);
  }
  screen_ = std::move(screen);
  // The X connection is what a wait for input watches.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(screen_->id()), &wm) == SDL_TRUE &&
      wm.subsystem == SDL_SYSWM_X11)
    x_display_ = wm.info.x11.display;
  frame_period_ = screen_->refresh_period_ns();
  next_frame_ = 0;
  SDL_StartTextInput();
}

void WindowHost::interrupted() { end_if_signalled(); }

void WindowHost::on_exit(Machine& m, int) {
  // A program the player closed, or a signal ended, is not kept.
  if (keep_text_screen_ && screen_ && !closed_ && pending_signal == 0 && picture::text_shown(m))
    keep_text_screen(m);
}

void WindowHost::keep_text_screen(Machine& m) {
  // Input from before the end was meant for the program, not as an answer to
  // the text it leaves; a close request still counts.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  screen_->show(m);
  // SDL's own wait is not used: it wakes itself by sending an event to the
  // window over a second connection, which races with the window's end.
  const std::int64_t end = now_ns() + kKeepTextScreen;
  for (;;) {
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) {
      const std::int64_t now = now_ns();
      if (pending_signal != 0 || now >= end) return;
      // Without the X connection to watch, input is looked for now and then.
      sleep_until(x_display_ != nullptr ? end : std::min(end, now + kKeptLookPeriod));
      continue;
    }
    switch (e.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_TEXTINPUT:
        return;
      case SDL_KEYDOWN:
        if (window::is_window_key(e.key.keysym)) {
          if (e.key.repeat == 0) screen_->toggle_fullscreen();
        } else if (window::key_from_press(e.key.keysym)) {
          return;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED)
          screen_->redraw();
        break;
      default:
        break;
    }
  }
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
  const int code = run(host, program);
  // A signal while the ended program's text screen was kept ends it as a
  // signal does anywhere else.
  return pending_signal != 0 ? 128 + pending_signal : code;
}

}  // namespace platform
