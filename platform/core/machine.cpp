#include "core/machine.h"

#include <cassert>
#include <string>

#include "core/time/costs.h"
#include "platform/observer.h"
#include "platform/picture.h"
#include "platform/program.h"
#include "platform/recording.h"

namespace platform {

namespace {

Machine* current = nullptr;
constexpr std::int64_t kDay = 24LL * 3600 * 1000 * cost::kMilli;

// Thrown by exit_program; only catch_exit catches it.
struct ProgramExit {
  int code;
};

extern "C" {
using Body = void (*)(void*);
// The one place that catches a program's end: the browser build allows
// catching here alone, by this name.
int platform_catch_exit(Body body, void* context) {
  try {
    body(context);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return 0;
}
}

}  // namespace

int catch_exit(const std::function<void()>& fn) {
  return platform_catch_exit(
      [](void* context) { (*static_cast<const std::function<void()>*>(context))(); },
      const_cast<std::function<void()>*>(&fn));
}

Machine::Machine(Host& h, const Run& how)
    : host(h),
      observer(how.observer),
      clock(*this, h, how),
      tod_base_(h.settings.start_time_of_day_ns - clock.now()) {}

void Machine::charge_pixels(long pixels) { charge(pixels * cost::kPixel); }

std::int64_t Machine::time_of_day() const {
  std::int64_t t = (tod_base_ + now()) % kDay;
  return t < 0 ? t + kDay : t;
}

void Machine::set_time_of_day(std::int64_t ns_since_midnight) {
  tod_base_ = ns_since_midnight - now();
}

void Machine::set_monitor(Monitor mode) {
  // Setting the text mode clears the text screen: the graphics modes have used
  // its memory.
  if (mode == Monitor::text && monitor_ != Monitor::text) text.reset_mode();
  monitor_ = mode;
  touch();
  clock.mode_switched();
  if (observer != nullptr) observer->on_monitor(mode);
}

void Machine::console(Stream stream, std::string_view bytes) {
  host.write_console(stream, bytes);
  if (stream == Stream::err) report_on_text_screen(bytes);
}

void Machine::report_on_text_screen(std::string_view line) {
  // A program ends with its report: the text screen shows it, as the PC's
  // console showed whatever a program wrote, whatever mode the monitor was in.
  if (monitor_ != Monitor::text) set_monitor(Monitor::text);
  if (line.ends_with('\n')) line.remove_suffix(1);
  text.write(line);
  text.new_line();
  touch();
}

void Machine::fault(std::string_view what) {
  console(Stream::err, "Graphics error: " + std::string(what) + "\n");
  exit_program(1);
}

std::int64_t emulated_ns(const Machine& m) { return m.now(); }
std::int64_t run_ns(const Machine& m) { return m.clock.since_start(); }
std::int64_t shown_ns(const Machine& m) { return m.clock.shown_now(); }

Machine& machine() {
  assert(current != nullptr && "no program is running");
  return *current;
}

void exit_program(int code) { throw ProgramExit{code}; }

int run(Host& host, const std::function<void()>& program, const Run& how) {
  // A replay that jumps back plays again from the beginning on a fresh
  // machine, up to the moment sought, as the host goes on.
  const auto rewound = [&how] {
    if (how.replayer == nullptr || !how.replayer->rewinding()) return false;
    how.replayer->rewind();
    return true;
  };
  for (;;) {
    Machine m(host, how);
    struct Current {
      Machine* outer = current;
      explicit Current(Machine& now) { current = &now; }
      ~Current() { current = outer; }
    } scope(m);
    const int code = catch_exit(program);
    if (rewound()) continue;
    m.clock.finish(code);
    if (rewound()) continue;
    if (how.on_end) how.on_end(m, code);
    return code;
  }
}

}  // namespace platform
