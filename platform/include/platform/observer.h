// Watching a run from outside the program: tests and benchmarks see the clock's
// waits, the frames presented, the texts drawn and the mouse calls through one
// observer, given to the run (platform/run.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/types.h"

namespace platform {

// One OUTTEXTXY as the screen drew it.
struct TextRecord {
  int x = 0, y = 0;
  std::string text;
  int colour = 0, font = 0, size = 0;  // font and size as used: 0/1 after a fallback
  std::int64_t at_ns = 0;              // emulated time of the call
};

// A moment of a race, as the program tells it (platform/series.h).
struct RaceReport {
  enum class What { ready, start, lap, end } what = What::ready;
  int player = 0;             // ready, start
  int track = 0, laps = 0;    // ready, start: the race's; lap: the laps done so far
  std::uint32_t time_cs = 0;  // end: the race's time
  bool finished = false;      // end: it ran all its laps
};

// The machine's clock: emulated time on the host's clock, in nanoseconds.
std::int64_t emulated_ns(const Machine& m);
// Emulated time since the run's start: the moments a replay seeks to.
std::int64_t run_ns(const Machine& m);
// The moment the host shows it at: emulated time, less the waits for input a
// replay shows shortened.
std::int64_t shown_ns(const Machine& m);

class Observer {
 public:
  virtual ~Observer() = default;

  // The clock has run ahead of real time and is about to wait for it.
  virtual void on_clock_wait(Machine&) {}
  // The program waits for the player. False has it poll on instead, for an
  // observer that acts at every wait of the clock.
  virtual bool on_input_wait(Machine&) { return true; }
  // A wait is over and the program goes on.
  virtual void on_resume(Machine&) {}
  // A picture was presented at that moment of the host's clock: the machine's
  // frame as the host was given it.
  virtual void on_frame(Machine&, std::int64_t /*at_ns*/, const Frame&) {}
  virtual void on_text(const TextRecord&) {}
  // A moment of a race (emulated_ns(m) tells when).
  virtual void on_race(Machine&, const RaceReport&) {}
  // The turtle moved, turned, jumped or showed itself: it stands where the
  // field says from this moment on.
  virtual void on_turtle(Machine&) {}
  // The program is about to call the mouse driver.
  virtual void on_mouse_call(Machine&) {}
  // The monitor switched its mode.
  virtual void on_monitor(Monitor) {}
  // The program has ended with this exit code; the machine is still there.
  virtual void on_exit(Machine&, int /*code*/) {}
  // Whether it looks at the frames: a host that shows no picture of its own
  // (the headless one) composes them only for an observer that does.
  virtual bool watches_frames() const { return false; }
};

// An observer that passes everything on to another, if any: a host or a tool
// that watches a run for itself, beside its caller's observer, derives from it
// and adds its own part to what it overrides. The program waits for the player
// only when both let it.
class Relay : public Observer {
 public:
  explicit Relay(Observer* next = nullptr) : next_(next) {}
  void relay_to(Observer* next) { next_ = next; }

  void on_clock_wait(Machine& m) override {
    if (next_ != nullptr) next_->on_clock_wait(m);
  }
  bool on_input_wait(Machine& m) override { return next_ == nullptr || next_->on_input_wait(m); }
  void on_resume(Machine& m) override {
    if (next_ != nullptr) next_->on_resume(m);
  }
  void on_frame(Machine& m, std::int64_t at_ns, const Frame& f) override {
    if (next_ != nullptr) next_->on_frame(m, at_ns, f);
  }
  void on_text(const TextRecord& t) override {
    if (next_ != nullptr) next_->on_text(t);
  }
  void on_race(Machine& m, const RaceReport& r) override {
    if (next_ != nullptr) next_->on_race(m, r);
  }
  void on_turtle(Machine& m) override {
    if (next_ != nullptr) next_->on_turtle(m);
  }
  void on_mouse_call(Machine& m) override {
    if (next_ != nullptr) next_->on_mouse_call(m);
  }
  void on_monitor(Monitor mode) override {
    if (next_ != nullptr) next_->on_monitor(mode);
  }
  void on_exit(Machine& m, int code) override {
    if (next_ != nullptr) next_->on_exit(m, code);
  }
  bool watches_frames() const override { return next_ != nullptr && next_->watches_frames(); }

 private:
  Observer* next_;
};

}  // namespace platform
