// The host of the page's worker module: the headless host's clock
// (headless/virtual_clock.h), which jumps where a real one would sleep, so a
// recording replays at full speed and exactly as on the desktop (its --verify
// and --clip replay in the headless host). It runs in a Web Worker, beside the
// game that runs in the page: nothing holds the page's thread, and the run
// says every few milliseconds of real time how far it has come. The recording
// is its only input. Each picture presented goes to a clip's images with its
// time, when the run makes one.
#pragma once

#include <cstdint>

#include "gif/clip_images.h"
#include "headless/virtual_clock.h"
#include "platform/host.h"

namespace platform::web {

class WorkerHost : public Host {
 public:
  // length_ns: the recording's length, for the page's line of how far it is;
  // images: the clip's, or none.
  WorkerHost(Settings settings, std::int64_t length_ns, ClipImages* images);

  std::int64_t now_ns() override { return clock_.now_ns(); }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine&) override {}
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream, std::string_view) override {}

 private:
  VirtualClock clock_;
  std::int64_t length_ns_;
  ClipImages* images_;
  double said_at_ms_;  // when the page was last told how far the run is
};

}  // namespace platform::web
