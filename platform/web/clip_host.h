// The page's clip host: the headless host's clock (headless/virtual_clock.h),
// which jumps where a real one would sleep, so that a recording replays into a
// clip at full speed and exactly as on the desktop (its --clip replays in the
// headless host); yet the page keeps its hand: every few milliseconds of real
// time the run gives the browser the thread and says how far it has come, and
// the page's stop (another program asked for) ends it. Each picture presented
// goes to the clip's images with its time.
#pragma once

#include <cstdint>

#include "gif/clip_images.h"
#include "headless/virtual_clock.h"
#include "platform/host.h"

namespace platform::web {

class ClipHost : public Host {
 public:
  // length_ns: the recording's length, for the page's line of how far it is.
  ClipHost(Settings settings, std::int64_t length_ns, ClipImages& images);

  std::int64_t now_ns() override { return clock_.now_ns(); }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream, std::string_view) override {}

  // Whether the page's stop ended the run.
  bool stopped() const { return stopped_; }

 private:
  VirtualClock clock_;
  std::int64_t length_ns_;
  ClipImages& images_;
  double given_at_ms_;  // when the browser last had the thread
  bool stopped_ = false;
};

}  // namespace platform::web
