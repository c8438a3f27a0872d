// The headless host: a real implementation of the host contract for tests.
//
// Supports: a virtual clock (a run of ten minutes takes milliseconds and is
// exactly repeatable), a timeline of input events at virtual times, frames
// composed at 60 Hz of virtual time when something changed and on demand,
// captured console output and the text screen, a log of every text drawn. A
// program waiting for input moves the clock straight to the script's next event.
// Limitations: no real display; "display" is a setting. A program still waiting
// for input once the script has run out fails with ScriptExhausted instead of
// hanging.
// Dependencies: the platform core only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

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
    // How long the program may run on after the last event of the script.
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
  // Called with the machine at every wait of the clock (about each
  // millisecond of virtual time): an autopilot or a watcher.
  std::function<void(Machine&)> on_tick;
  // Called with every frame composed at the 60 Hz ticks (only when set).
  std::function<void(std::int64_t at_ns, const Frame&)> on_frame;

  // What the run produced.
  std::string console;              // standard output, byte for byte
  std::vector<std::string> errors;  // one-line reports
  std::vector<TextRecord> texts;    // every OUTTEXTXY
  std::vector<Monitor> monitors;    // every change of the monitor's mode
  Frame final_frame;                // what the monitor showed at the end
  TextCells final_text;             // what the text screen held at the end
  std::int64_t end_ns = 0;          // emulated time at the end, from the start
  // Virtual time since the start of the run, in milliseconds.
  double elapsed_ms() const;
  bool graphics_opened() const;

  // The host contract.
  std::int64_t now_ns() override { return now_; }
  void wait_until(Machine& m, std::int64_t deadline_ns) override;
  // Jumps to the script's next event (or to the bound); with a watcher set,
  // or input armed for a driver call, the program polls on instead.
  void wait_for_input(Machine& m, std::int64_t bound_ns) override;
  bool has_display() override { return options_.display; }
  void set_monitor(Machine& m, Monitor mode) override;
  void console_out(std::string_view bytes) override { console.append(bytes); }
  void console_err(std::string_view line) override { errors.emplace_back(line); }
  bool console_is_terminal() override { return options_.terminal; }
  std::int64_t start_time_of_day_ns() override;
  std::filesystem::path directory() override { return options_.dir; }
  void on_text(const TextRecord& record) override { texts.push_back(record); }
  void on_exit(Machine& m, int code) override;
  void on_mouse_call(Machine& m) override;

 private:
  struct Event {
    std::int64_t at_ns;
    std::function<void(Machine&)> act;
  };
  HeadlessHost& add(double at_ms, std::function<void(Machine&)> act);
  void deliver(Machine& m);

  Options options_;
  static constexpr std::int64_t kStart = 1'000'000'000;  // virtual clock at the start
  std::int64_t now_ = kStart;
  std::int64_t next_frame_ = kStart;
  std::vector<Event> events_;  // kept in order of time, then of insertion
  std::size_t next_event_ = 0;
  std::int64_t last_event_ns_ = kStart;
  struct Armed {
    int calls_left;
    std::function<void(Machine&)> act;
  };
  std::vector<Armed> armed_;
};

}  // namespace platform
