#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/host_side.h"
#include "platform/pc_keyboard.h"

// The page's side of the host (host.js).
extern "C" {
void web_host_start();
int web_next_event(int* fields);
int web_wait(double ms, int want_frame);
int web_frame_ready();
void web_present(const std::uint8_t* rgba, int width, int height);
void web_console(const char* bytes, int length, int is_error);
double web_time_of_day_ms();
void web_file_written(const char* name);
void web_host_end(int text_shown);
}

namespace platform {

namespace {

// How often the page's input is looked at while the program's clock runs
// ahead and no event wakes it sooner (a program waiting for the player sleeps
// in wait_for_input instead). An event ends the wait at once.
constexpr std::int64_t kLookPeriod = 8'000'000;
// A program running late still gives the browser the thread this often, so
// the page keeps painting and taking input.
constexpr std::int64_t kYieldPeriod = 16'000'000;

enum Event : int { kNone, kKey, kMove, kButton, kReleaseAll, kStop };

}  // namespace

WebHost::WebHost() { web_host_start(); }

std::int64_t WebHost::now_ns() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

void WebHost::wait_until(Machine& m, std::int64_t deadline_ns) {
  bool woken = false;
  for (;;) {
    const std::int64_t now = now_ns();
    if (woken || now >= next_look_) look(m, now);
    if (now >= deadline_ns) return;
    // A wait ends at the first look at or after its deadline, as in the window.
    const double ms = static_cast<double>(next_look_ - now) / 1e6;
    woken = web_wait(ms, frame_due_ ? 1 : 0) != 0;
    last_yield_ = now_ns();
  }
}

void WebHost::wait_for_input(Machine& m, std::int64_t bound_ns) {
  // Asleep until an event of the page or the bound; a frame that is due wakes
  // the wait at the browser's next animation frame.
  input_arrived_ = false;
  for (;;) {
    const std::int64_t now = now_ns();
    look(m, now);
    if (input_arrived_ || now >= bound_ns) return;
    web_wait(static_cast<double>(bound_ns - now) / 1e6, frame_due_ ? 1 : 0);
    last_yield_ = now_ns();
  }
}

void WebHost::poll(Machine& m, std::int64_t real_ns) {
  if (real_ns < next_look_) return;
  look(m, real_ns);
  if (real_ns - last_yield_ >= kYieldPeriod) {
    web_wait(0, 0);
    last_yield_ = now_ns();
  }
}

void WebHost::look(Machine& m, std::int64_t now) {
  next_look_ = now + kLookPeriod;
  pump(m);
  if (picture::take_changed(m)) frame_due_ = true;
  if (frame_due_ && web_frame_ready() != 0) present(m);
}

void WebHost::pump(Machine& m) {
  int e[4];
  while (const int type = web_next_event(e)) {
    if (type != kStop) input_arrived_ = true;
    switch (type) {
      case kKey: {
        const int usage = e[1];
        const auto character = static_cast<char32_t>(e[2]);
        const auto modifiers = static_cast<unsigned>(e[3]);
        // Text unless Ctrl or Alt alone is held (AltGr is both).
        const bool ctrl = (modifiers & kCtrlKey) != 0, alt = (modifiers & kAltKey) != 0;
        const bool text = (ctrl == alt) && (modifiers & kMetaKey) == 0;
        std::optional<PcKey> key;
        if (text) key = key_from_text(character, usage);
        if (!key) key = key_from_press(usage, modifiers, character);
        if (key) input::key(m, key->character, key->scan);
        break;
      }
      case kMove: {
        input::pointer_at(m, e[1], e[2]);
        break;
      }
      case kButton: {
        if (e[1] != 0) {
          input::button_down(m, kLeftButton);
        } else {
          input::button_up(m, kLeftButton);
        }
        break;
      }
      case kReleaseAll:
        input::release_all(m);
        break;
      case kStop:
        // The page asks for another program: as a closed window, exit code 0.
        exit_program(0);
      default:
        break;
    }
  }
}

void WebHost::present(Machine& m) {
  const int width = picture::width(m), height = picture::height(m);
  rgba_.resize(static_cast<std::size_t>(width * height * 4));
  picture::compose(m, rgba_.data(), picture::Format::rgba);
  web_present(rgba_.data(), width, height);
  frame_due_ = false;
}

void WebHost::set_monitor(Machine&, Monitor) {
  // The canvas is the monitor from the start; the mode shows in the frames.
}

void WebHost::console_out(std::string_view bytes) {
  web_console(bytes.data(), static_cast<int>(bytes.size()), 0);
}

void WebHost::console_err(std::string_view line) {
  std::string text(line);
  text += '\n';
  web_console(text.data(), static_cast<int>(text.size()), 1);
}

std::int64_t WebHost::start_time_of_day_ns() {
  return static_cast<std::int64_t>(web_time_of_day_ms() * 1e6);
}

void WebHost::on_exit(Machine& m, int) {
  // The last picture stays on the canvas: a program that ends with text on its
  // text screen leaves it shown there, as DOS left it.
  const bool text = picture::text_shown(m);
  if (text || picture::take_changed(m) || frame_due_) present(m);
  web_host_end(text ? 1 : 0);
}

void WebHost::on_file_written(const std::filesystem::path& file) {
  web_file_written(file.filename().c_str());
}

int run_in_page(const std::function<void()>& program) {
  WebHost host;
  return run(host, program);
}

}  // namespace platform
