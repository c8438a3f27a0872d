// The page's clip host: a clock that jumps where a real one would sleep, as
// the headless host's does, so that a recording replays into a clip at full
// speed and exactly as on the desktop (its --clip replays in the headless
// host); yet the page keeps its hand: every few milliseconds of real time the
// run gives the browser the thread and says how far it has come, and the
// page's stop (another program asked for) ends it. Each picture presented
// goes to on_frame with its time, and the run's end, in emulated time, is
// end_ns.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/host.h"
#include "platform/observer.h"

namespace platform::web {

class ClipHost : public Host {
 public:
  // length_ns: the recording's length, for the page's line of how far it is.
  ClipHost(Settings settings, std::int64_t length_ns);

  std::int64_t now_ns() override { return now_; }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream, std::string_view) override {}

  std::function<void(std::int64_t at_ns, const Frame&)> on_frame;
  std::int64_t end_ns = 0;
  // Whether the page's stop ended the run.
  bool stopped() const { return stopped_; }

 private:
  // The run's end, as the machine has it.
  struct Watch : Observer {
    explicit Watch(ClipHost& host) : host_(host) {}
    void on_exit(Machine& m, int) override { host_.end_ns = emulated_ns(m); }
    ClipHost& host_;
  };
  Watch watch_{*this};
  static constexpr std::int64_t kStart = 1'000'000'000;  // as the headless host's clock starts
  std::int64_t now_ = kStart;
  std::int64_t length_ns_;
  double given_at_ms_;  // when the browser last had the thread
  bool stopped_ = false;
};

}  // namespace platform::web
