#include "headless/headless_host.h"

#include <algorithm>
#include <cmath>

#include "platform/host_side.h"

namespace platform {

namespace {
constexpr std::int64_t kFramePeriod = 1'000'000'000 / 60;
std::int64_t to_ns(double ms) { return std::llround(ms * 1e6); }
const char* name(Monitor m) {
  switch (m) {
    case Monitor::graphics:
      return "graphics screen";
    case Monitor::field:
      return "turtle field";
    case Monitor::text:
      break;
  }
  return "text screen";
}
}  // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}
HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {}

HeadlessHost& HeadlessHost::add(double at_ms, std::function<void(Machine&)> act) {
  Event e{kStart + to_ns(at_ms), std::move(act)};
  // After every event of the same time, so the script keeps its order.
  auto pos =
      std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_event_), events_.end(),
                       e.at_ns, [](std::int64_t t, const Event& x) { return t < x.at_ns; });
  events_.insert(pos, std::move(e));
  return *this;
}

HeadlessHost& HeadlessHost::key(double at_ms, std::uint8_t character, std::uint8_t scan) {
  return add(at_ms, [=](Machine& m) { input::key(m, character, scan); });
}
HeadlessHost& HeadlessHost::extended_key(double at_ms, std::uint8_t scan) {
  return key(at_ms, 0, scan);
}
HeadlessHost& HeadlessHost::move(double at_ms, int x, int y) {
  return add(at_ms, [=](Machine& m) { input::pointer_at(m, x, y); });
}
HeadlessHost& HeadlessHost::button_down(double at_ms, unsigned bits) {
  return add(at_ms, [=](Machine& m) { input::button_down(m, bits); });
}
HeadlessHost& HeadlessHost::button_up(double at_ms, unsigned bits) {
  return add(at_ms, [=](Machine& m) { input::button_up(m, bits); });
}
HeadlessHost& HeadlessHost::click(double at_ms, int x, int y, double hold_ms) {
  return move(at_ms, x, y).button_down(at_ms).button_up(at_ms + hold_ms);
}
HeadlessHost& HeadlessHost::at(double at_ms, std::function<void(Machine&)> fn) {
  return add(at_ms, std::move(fn));
}

HeadlessHost& HeadlessHost::before_mouse_call(double at_ms, int n,
                                              std::function<void(Machine&)> fn) {
  return add(at_ms, [this, n, fn = std::move(fn)](Machine&) { armed_.push_back({n, fn}); });
}

void HeadlessHost::on_mouse_call(Machine& m) {
  for (std::size_t i = 0; i < armed_.size();) {
    if (--armed_[i].calls_left > 0) {
      ++i;
      continue;
    }
    auto act = std::move(armed_[i].act);
    armed_.erase(armed_.begin() + static_cast<std::ptrdiff_t>(i));
    act(m);
  }
}

void HeadlessHost::deliver(Machine& m) {
  while (next_event_ < events_.size() && events_[next_event_].at_ns <= now_) {
    // Take it out first: an action may add events of its own.
    auto act = std::move(events_[next_event_].act);
    last_event_ns_ = events_[next_event_].at_ns;
    ++next_event_;
    act(m);
  }
}

void HeadlessHost::wait_until(Machine& m, std::int64_t deadline_ns) {
  while (now_ < deadline_ns) {
    std::int64_t step = deadline_ns;
    if (next_event_ < events_.size()) step = std::min(step, events_[next_event_].at_ns);
    if (on_frame) step = std::min(step, next_frame_);
    now_ = std::max(now_, step);
    if (on_frame && now_ >= next_frame_) {
      if (picture::take_changed(m)) on_frame(now_, picture::compose(m));
      next_frame_ += kFramePeriod;
    }
    deliver(m);
  }
  if (on_tick) on_tick(m);
  const bool script_done = next_event_ >= events_.size();
  if (script_done && !on_tick && now_ - last_event_ns_ > options_.idle_limit_ms * 1'000'000) {
    throw ScriptExhausted("headless run: the script ran out at " +
                          std::to_string((last_event_ns_ - kStart) / 1'000'000) +
                          " ms and the program is still running at " +
                          std::to_string((now_ - kStart) / 1'000'000) + " ms on the " +
                          name(picture::monitor(m)) + " (waiting for input?)");
  }
  if (now_ - kStart > options_.time_limit_ms * 1'000'000) {
    throw ScriptExhausted("headless run: time limit of " + std::to_string(options_.time_limit_ms) +
                          " ms passed");
  }
}

void HeadlessHost::wait_for_input(Machine& m, std::int64_t bound_ns) {
  // Input armed for a coming driver call may change the next answer at once,
  // and a watcher may act at any wait: then the program polls on as it would.
  if (!armed_.empty() || on_tick) return;
  std::int64_t until = bound_ns;
  if (next_event_ < events_.size()) until = std::min(until, events_[next_event_].at_ns);
  wait_until(m, until);
}

void HeadlessHost::set_monitor(Machine&, Monitor mode) { monitors.push_back(mode); }

std::int64_t HeadlessHost::start_time_of_day_ns() {
  return options_.start_time_of_day_ms * 1'000'000;
}

void HeadlessHost::on_exit(Machine& m, int) {
  final_frame = picture::compose(m);
  final_text = picture::text(m);
  end_ns = emulated_ns(m) - kStart;
}

double HeadlessHost::elapsed_ms() const { return static_cast<double>(now_ - kStart) / 1e6; }

bool HeadlessHost::graphics_opened() const {
  return std::find(monitors.begin(), monitors.end(), Monitor::graphics) != monitors.end();
}

}  // namespace platform
