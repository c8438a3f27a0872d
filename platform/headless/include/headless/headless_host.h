// The headless host: a real implementation of the host contract for tests.
//
// Supports: a virtual clock (headless/virtual_clock.h), a timeline of input
// events at virtual times, the frames presented (at 60 Hz of virtual time,
// when something changed, composed only for an observer that watches them),
// captured console output and the text screen, a log of every text drawn. A
// program waiting for input moves the clock straight to the script's next
// event. The host watches its own runs (for the script and the results)
// beside the run's observer: run it with run(HeadlessHost&, ...) below.
// Limitations: no real display; "display" is a setting. A program still waiting
// for input once the script has run out fails with ScriptExhausted instead of
// hanging (a replay's recording is its script, and an observer that acts at
// every wait of the clock drives the run), as does a run past its time limit.
// Dependencies: the platform core only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "headless/virtual_clock.h"
#include "platform/host.h"
#include "platform/observer.h"
#include "platform/run.h"

namespace platform {

// The run went on past the end of its script (or past its time limit).
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessHost : public Host {
 public:
  struct Options {
    bool display = true;                                     // a display and a mouse exist
    std::filesystem::path dir = ".";                         // the program's current directory
    std::int64_t start_time_of_day_ms = 10LL * 3600 * 1000;  // 10:00:00.00
    // How long after the last event of the script the program may still
    // wait for the player.
    std::int64_t idle_limit_ms = 120000;
    // How long the whole run may take, in virtual time.
    std::int64_t time_limit_ms = 3LL * 3600 * 1000;
    bool terminal = false;  // whether the console is a terminal
  };

  HeadlessHost();
  explicit HeadlessHost(Options options);

  // The script. Times are milliseconds of virtual time from the start of the run.
  HeadlessHost& key(double at_ms, std::uint8_t character, std::uint8_t scan = 0);
  HeadlessHost& extended_key(double at_ms, std::uint8_t scan);  // 0 then scan
  HeadlessHost& move(double at_ms, int x, int y);
  HeadlessHost& button_down(double at_ms, unsigned bits = 1);
  HeadlessHost& button_up(double at_ms, unsigned bits = 1);
  // Move there, press at at_ms, release hold_ms later.
  HeadlessHost& click(double at_ms, int x, int y, double hold_ms = 100);
  // Calls fn with the running machine at a virtual time (to look or to act).
  HeadlessHost& at(double at_ms, std::function<void(Machine&)> fn);
  // From a virtual time on, calls fn just before the n-th mouse driver call:
  // for input that falls between two driver calls made without a wait.
  HeadlessHost& before_mouse_call(double at_ms, int n, std::function<void(Machine&)> fn);

  // What the run produced.
  std::string console;              // standard output, byte for byte
  std::vector<std::string> errors;  // one-line reports, without their line ends
  std::vector<TextRecord> texts;    // every OUTTEXTXY
  std::vector<Monitor> monitors;    // every change of the monitor's mode
  Frame final_frame;                // what the monitor showed at the end
  TextCells final_text;             // what the text screen held at the end
  std::int64_t end_ns = 0;          // emulated time at the end, from the start
  // Virtual time since the start of the run, in milliseconds.
  double elapsed_ms() const;
  bool graphics_opened() const;

  // The host contract: the virtual clock jumps where a real one would sleep.
  std::int64_t now_ns() override { return clock_.now_ns(); }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine&, const Picture&) override { return true; }
  void write_console(Stream stream, std::string_view bytes) override;

 private:
  struct Event {
    std::int64_t at_ns;
    std::function<void(Machine&)> act;
  };
  // What the host watches of its own runs, for the script and the results,
  // passed on to the run's observer.
  class Watch : public Relay {
   public:
    explicit Watch(HeadlessHost& host) : host_(host) {}
    bool on_input_wait(Machine& m) override;
    void on_resume(Machine& m) override;
    void on_text(const TextRecord& record) override;
    void on_mouse_call(Machine& m) override;
    void on_monitor(Monitor mode) override;
    void on_exit(Machine& m, int code) override;

   private:
    HeadlessHost& host_;
  };
  friend int run(HeadlessHost& host, const std::function<void()>& program, const Run& how);

  HeadlessHost& add(double at_ms, std::function<void(Machine&)> act);
  void check_script(Machine& m);
  void check_time() const;

  Options options_;
  Watch watch_{*this};
  VirtualClock clock_;
  std::vector<Event> events_;  // kept in order of time, then of insertion
  std::size_t next_event_ = 0;
  std::int64_t last_event_ns_ = VirtualClock::kStart;
  struct Armed {
    int calls_left;
    std::function<void(Machine&)> act;
  };
  std::vector<Armed> armed_;
};

// Runs a program in the headless host, as its script drives it, watched by
// how.observer beside the host itself; returns its exit code.
int run(HeadlessHost& host, const std::function<void()>& program, const Run& how = {});

}  // namespace platform
