/*
 * Runs a program against a virtual clock that only sleep_until moves, so no real time is spent
 * waiting. The script methods queue timed actions in events_; sleep_until stops the clock at a due
 * one and take_input then runs it on the machine. Watch, registered as the observer, passes the
 * run's callbacks to the test's hooks, enforces the limits and stores the results. Clock times
 * include the kStart offset, which is subtracted wherever a time is reported.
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
// The base is built first and copies its settings while options is still whole; only then is
// options moved into options_.
HeadlessHost::HeadlessHost(Options options)
    : Host(Settings{options.display, options.terminal, options.start_time_of_day_ms * 1'000'000,
                    options.dir, false}),
      options_(std::move(options)) {
  observer = &watch_;
}

HeadlessHost& HeadlessHost::add(double at_ms, std::function<void(Machine&)> act) {
  // Script times count from the start of the run: 5 ms becomes 1'005'000'000 on the clock. The
  // search below skips events already run, so one added late with a past time still runs next.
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
  // Relies on add keeping the order of equal times: the pointer arrives before the press.
  return move(at_ms, x, y).button_down(at_ms).button_up(at_ms + hold_ms);
}
HeadlessHost& HeadlessHost::at(double at_ms, std::function<void(Machine&)> fn) {
  return add(at_ms, std::move(fn));
}

HeadlessHost& HeadlessHost::before_mouse_call(double at_ms, int n,
                                              std::function<void(Machine&)> fn) {
  return add(at_ms, [this, n, fn = std::move(fn)](Machine&) { armed_.push_back({n, fn}); });
}

Wake HeadlessHost::sleep_until(std::int64_t earliest_ns, std::int64_t) {
  // The virtual clock wakes as early as allowed, or at the script's next event.
  std::int64_t until = std::max(now_, earliest_ns);
  const bool event = next_event_ < events_.size() && events_[next_event_].at_ns <= until;
  // With the clock at 1000 ms, earliest 1016 and an event at 1010, it wakes at 1010 for input. An
  // overdue event leaves the clock where it is, never back.
  if (event) until = std::max(now_, events_[next_event_].at_ns);
  now_ = until;
  return event ? Wake::input : Wake::deadline;
}

void HeadlessHost::take_input(Machine& m) {
  // Frames are composed only for a test that watches them.
  takes_frames = static_cast<bool>(on_frame);
  while (next_event_ < events_.size() && events_[next_event_].at_ns <= now_) {
    // Take it out first: an action may add events of its own.
    auto act = std::move(events_[next_event_].act);
    last_event_ns_ = events_[next_event_].at_ns;
    // Advanced before the action runs, because add inserts from next_event_ on; an event the
    // action adds for now or earlier runs in this same loop.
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

void HeadlessHost::check_limits(Machine& m) {
  const bool script_done = next_event_ >= events_.size();
  // A tick hook or a replay can still drive the program, so only the time limit below binds them.
  // With no events, the idle time counts from kStart.
  if (script_done && !on_tick && replayer == nullptr && now_ - last_event_ns_ > options_.idle_limit_ms * 1'000'000) {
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

bool HeadlessHost::Watch::on_input_wait(Machine&) {
  // Input armed for a coming driver call may change the next answer at once,
  // and a watcher may act at any wait: then the program polls on as it would.
  return host_.armed_.empty() && !host_.on_tick;
}

void HeadlessHost::Watch::on_resume(Machine& m) {
  if (host_.on_tick) host_.on_tick(m);
  host_.check_limits(m);
}

void HeadlessHost::Watch::on_frame(std::int64_t at_ns, const Frame& f) {
  if (host_.on_frame) host_.on_frame(at_ns, f);
}

void HeadlessHost::Watch::on_mouse_call(Machine& m) {
  auto& armed = host_.armed_;
  for (std::size_t i = 0; i < armed.size();) {
    // Armed with 2, an action drops to 1 at the first call and runs at the second. After the erase
    // the next entry sits at i, so i stays.
    if (--armed[i].calls_left > 0) {
      ++i;
      continue;
    }
    auto act = std::move(armed[i].act);
    armed.erase(armed.begin() + static_cast<std::ptrdiff_t>(i));
    act(m);
  }
}

void HeadlessHost::Watch::on_exit(Machine& m, int) {
  // Results are stored before on_end, so that hook can read them.
  host_.final_frame = picture::compose(m);
  host_.final_text = picture::text(m);
  host_.end_ns = emulated_ns(m) - kStart;
  if (host_.on_end) host_.on_end(m);
}

double HeadlessHost::elapsed_ms() const { return static_cast<double>(now_ - kStart) / 1e6; }

bool HeadlessHost::graphics_opened() const {
  // Searches the log of mode changes, so it stays true after a return to text.
  return std::find(monitors.begin(), monitors.end(), Monitor::graphics) != monitors.end();
}

}  // namespace platform
