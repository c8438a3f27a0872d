/*
 * Drives a program from a script instead of a player: input waits in a queue ordered by time, a
 * virtual clock jumps to it instead of sleeping, and the results gather in public members. The
 * scripting calls end in add, which queues an action; sleep_until stops the clock at the next
 * queued action, and take_input then runs what is due. Watch stands between the run and its
 * observer, recording results and ending a run that outlasts its script or its time limit.
 */
#include "headless/headless_host.h"

#include <algorithm>
#include <cmath>

#include "platform/picture.h"

namespace platform {

namespace {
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
// The base is built before options_, so it reads options before they are moved from. The last
// setting, false, is keep_text_screen: no key is awaited after the program ends.
HeadlessHost::HeadlessHost(Options options)
    : Host(Settings{options.display, options.terminal, options.start_time_of_day_ms * 1'000'000,
                    options.dir, false}),
      options_(std::move(options)) {}

// The search starts at next_event_, so an event added late, even for a time already past, lands
// among those still to run.
HeadlessHost& HeadlessHost::add(double at_ms, std::function<void(Machine&)> act) {
  Event e{VirtualClock::kStart + to_ns(at_ms), std::move(act)};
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
// With the default hold, click(50, x, y) moves and presses at 50 ms and releases at 150; the move
// is queued first, so the press finds the pointer in place.
HeadlessHost& HeadlessHost::click(double at_ms, int x, int y, double hold_ms) {
  return move(at_ms, x, y).button_down(at_ms).button_up(at_ms + hold_ms);
}
HeadlessHost& HeadlessHost::at(double at_ms, std::function<void(Machine&)> fn) {
  return add(at_ms, std::move(fn));
}

HeadlessHost& HeadlessHost::before_mouse_call(double at_ms, int n,
                                              std::function<void(Machine&)> fn) {
  // The count starts when this event runs, not when the script is written: n = 1 means the next
  // driver call after at_ms.
  return add(at_ms, [this, n, fn = std::move(fn)](Machine&) { armed_.push_back({n, fn}); });
}

// With 20 ms as the earliest and an event at 15, the clock stops at 15 and reports input. The
// latest moment is ignored, as a virtual sleep never overruns.
Wake HeadlessHost::sleep_until(std::int64_t earliest_ns, std::int64_t) {
  // The script's next event is the input that may end the sleep.
  return clock_.sleep_until(earliest_ns, next_event_ < events_.size() ? events_[next_event_].at_ns
                                                                      : VirtualClock::kNever);
}

void HeadlessHost::take_input(Machine& m) {
  while (next_event_ < events_.size() && events_[next_event_].at_ns <= now_ns()) {
    // Take it out first: an action may add events of its own.
    auto act = std::move(events_[next_event_].act);
    last_event_ns_ = events_[next_event_].at_ns;
    // Advanced before the action runs, so an event it adds for now goes in behind it and is taken
    // by this same loop.
    ++next_event_;
    act(m);
  }
}

void HeadlessHost::write_console(Stream stream, std::string_view bytes) {
  if (stream == Stream::out) {
    console.append(bytes);
    return;
  }
  if (bytes.ends_with('\n')) bytes.remove_suffix(1);
  errors.emplace_back(bytes);
}

void HeadlessHost::check_script(Machine& m) {
  // The program waits for the player, whom nothing but the script plays.
  const bool script_done = next_event_ >= events_.size();
  // Idle time counts from the last event's scheduled time, or from the start if none ran: after an
  // event at 5,000 ms, the default limit throws once the clock passes 125,000.
  if (script_done && now_ns() - last_event_ns_ > options_.idle_limit_ms * 1'000'000) {
    throw ScriptExhausted("headless run: the script ran out at " +
                          std::to_string((last_event_ns_ - VirtualClock::kStart) / 1'000'000) +
                          " ms and the program still waits for input at " +
                          std::to_string(clock_.since_start() / 1'000'000) + " ms on the " +
                          name(picture::monitor(m)));
  }
}

void HeadlessHost::check_time() const {
  if (clock_.since_start() > options_.time_limit_ms * 1'000'000) {
    throw ScriptExhausted("headless run: time limit of " + std::to_string(options_.time_limit_ms) +
                          " ms passed");
  }
}

bool HeadlessHost::Watch::on_input_wait(Machine& m) {
  // An observer that acts at every wait drives the run: the program polls on
  // for it, as it does for input armed for a coming driver call.
  if (!Relay::on_input_wait(m)) return false;
  // Checked before armed_ is looked at, so an armed action whose driver call never comes cannot
  // keep the run alive.
  host_.check_script(m);
  return host_.armed_.empty();
}

void HeadlessHost::Watch::on_resume(Machine& m) {
  Relay::on_resume(m);
  host_.check_time();
}

void HeadlessHost::Watch::on_text(const TextRecord& record) {
  host_.texts.push_back(record);
  Relay::on_text(record);
}

void HeadlessHost::Watch::on_monitor(Monitor mode) {
  host_.monitors.push_back(mode);
  Relay::on_monitor(mode);
}

void HeadlessHost::Watch::on_mouse_call(Machine& m) {
  auto& armed = host_.armed_;
  for (std::size_t i = 0; i < armed.size();) {
    // An action armed with 2 drops to 1 at the first call and runs at the second. Erasing moves
    // the next entry into place i, hence no increment on that path.
    if (--armed[i].calls_left > 0) {
      ++i;
      continue;
    }
    auto act = std::move(armed[i].act);
    armed.erase(armed.begin() + static_cast<std::ptrdiff_t>(i));
    act(m);
  }
  Relay::on_mouse_call(m);
}

// Results are captured while the machine still exists, and before the observer hears of the exit.
void HeadlessHost::Watch::on_exit(Machine& m, int code) {
  host_.final_frame = picture::compose(m);
  host_.final_text = picture::text(m);
  host_.end_ns = emulated_ns(m) - VirtualClock::kStart;
  Relay::on_exit(m, code);
}

double HeadlessHost::elapsed_ms() const { return static_cast<double>(clock_.since_start()) / 1e6; }

int run(HeadlessHost& host, const std::function<void()>& program, const Run& how) {
  host.watch_.relay_to(how.observer);
  // Frames are composed only for an observer that watches them.
  host.takes_frames = host.watch_.watches_frames();
  Run watched = how;
  watched.observer = &host.watch_;
  // The cast selects the general run; without it this function would call itself.
  return run(static_cast<Host&>(host), program, watched);
}

bool HeadlessHost::graphics_opened() const {
  return std::find(monitors.begin(), monitors.end(), Monitor::graphics) != monitors.end();
}

}  // namespace platform
