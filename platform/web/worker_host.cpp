// The worker module's host (worker_host.h).
#include "worker_host.h"

#include <emscripten.h>

// The worker's side (worker_side.js).
extern "C" void web_worker_progress(double done_ms, double length_ms);

namespace platform::web {

namespace {
// How often the page hears how far the run is.
constexpr double kSayEveryMs = 50;
}  // namespace

WorkerHost::WorkerHost(Settings settings, std::int64_t length_ns, ClipImages* images)
    : Host(std::move(settings)),
      length_ns_(length_ns),
      images_(images),
      said_at_ms_(emscripten_get_now()) {}

Wake WorkerHost::sleep_until(std::int64_t earliest_ns, std::int64_t) {
  clock_.sleep_until(earliest_ns);
  if (emscripten_get_now() - said_at_ms_ >= kSayEveryMs) {
    web_worker_progress(static_cast<double>(clock_.since_start()) / 1e6,
                        static_cast<double>(length_ns_) / 1e6);
    said_at_ms_ = emscripten_get_now();
  }
  return Wake::deadline;
}

bool WorkerHost::present(Machine&, const Picture& picture) {
  if (images_) images_->add(clock_.now_ns(), picture.frame);
  return true;
}

}  // namespace platform::web
