// The page's clip host (clip_host.h).
#include "clip_host.h"

#include <emscripten.h>

#include "web/page_protocol.h"

// The page's side (host.js, input.js, clips.js).
extern "C" {
int web_wait(double latest_ms, double frame_ms);
int web_next_event(double* fields);
void web_clip_progress(double done_ms, double length_ms);
}

namespace platform::web {

namespace {
// How long the run keeps the thread at most: the page still answers at once.
constexpr double kRunForMs = 12;
}  // namespace

ClipHost::ClipHost(Settings settings, std::int64_t length_ns, ClipImages& images)
    : Host(std::move(settings)),
      length_ns_(length_ns),
      images_(images),
      given_at_ms_(emscripten_get_now()) {}

Wake ClipHost::sleep_until(std::int64_t earliest_ns, std::int64_t) {
  // No input but the page's stop ends a sleep, and the clock wakes as early as allowed.
  clock_.sleep_until(earliest_ns);
  if (emscripten_get_now() - given_at_ms_ >= kRunForMs) {
    web_clip_progress(static_cast<double>(clock_.since_start()) / 1e6,
                      static_cast<double>(length_ns_) / 1e6);
    // The browser has the thread; what it queued meanwhile is looked at next.
    web_wait(0, 0);
    given_at_ms_ = emscripten_get_now();
  }
  return Wake::deadline;
}

void ClipHost::take_input(Machine& m) {
  // Of the page's events only its stop counts: the recording is the input.
  double e[kEventFields];
  while (const int type = web_next_event(e))
    if (type == kStop) {
      stopped_ = true;
      input::end_program(m, 0);
    }
}

bool ClipHost::present(Machine&, const Picture& picture) {
  images_.add(clock_.now_ns(), picture.frame);
  return true;
}

}  // namespace platform::web
