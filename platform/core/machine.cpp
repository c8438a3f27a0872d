#include "core/machine.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "core/costs.h"

namespace platform {

namespace {
Machine* current = nullptr;
constexpr std::int64_t kDay = 24LL * 3600 * 1000 * cost::kMilli;
}  // namespace

Machine::Machine(Host& h)
    : host(h), deadline_(h.now_ns()), tod_base_(h.start_time_of_day_ns() - deadline_) {}

void Machine::charge(std::int64_t ns) {
  polling_ = false;
  advance(ns);
}

void Machine::charge_poll(std::int64_t ns) {
  const InputState now = input_state();
  if (!polling_ || !(now == polled_)) {
    polling_ = true;
    polled_ = now;
    polling_since_ = deadline_;
  } else if (deadline_ - polling_since_ >= cost::kIdleRun) {
    host.wait_for_input(*this, host.now_ns() + cost::kInputWaitBound);
    // The wait is lateness like any other: the clock moves up to real time.
    deadline_ = std::max(deadline_, host.now_ns());
  }
  advance(ns);
}

Machine::InputState Machine::input_state() const {
  return {mouse.buttons(), mouse.x(), mouse.y(), keys.pressed()};
}

void Machine::advance(std::int64_t ns) {
  deadline_ += ns;
  const std::int64_t real = host.now_ns();
  if (real - deadline_ > cost::kGiveUpLate) deadline_ = real;
  if (deadline_ - real > cost::kSleepAhead) {
    host.wait_until(*this, deadline_);
  } else {
    host.poll(*this, real);
  }
}

void Machine::charge_pixels(long pixels) { charge(pixels * cost::kPixel); }

std::int64_t Machine::time_of_day() const {
  std::int64_t t = (tod_base_ + deadline_) % kDay;
  return t < 0 ? t + kDay : t;
}

void Machine::set_time_of_day(std::int64_t ns_since_midnight) {
  tod_base_ = ns_since_midnight - deadline_;
}

void Machine::set_monitor(Monitor mode) {
  // Setting the text mode clears the text screen: the graphics modes have used
  // its memory.
  if (mode == Monitor::text && monitor_ != Monitor::text) text.reset_mode();
  monitor_ = mode;
  touch();
  host.set_monitor(*this, mode);
}

void Machine::fault(std::string_view what) {
  host.console_err(std::string("Graphics error: ") + std::string(what));
  exit_program(1);
}

Machine& machine() {
  assert(current != nullptr && "no program is running");
  return *current;
}

void exit_program(int code) { throw ProgramExit{code}; }

int run(Host& host, const std::function<void()>& program) {
  Machine m(host);
  Machine* const outer = current;
  current = &m;
  int code = 0;
  try {
    program();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    current = outer;
    throw;
  }
  host.on_exit(m, code);
  current = outer;
  return code;
}

}  // namespace platform
