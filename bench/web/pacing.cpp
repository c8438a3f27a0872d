// The game's intro underlines and race steps timed inside the browser host,
// as bench_pacing times them in the window (pacing_stages.h). The page
// (pacing.html) runs a stage by name; each result is a line of the program's
// text output.
#include <emscripten.h>

#include <functional>
#include <string>
#include <string_view>

#include "pacing_stages.h"
#include "web/web_host.h"

namespace {

class WatchedHost : public platform::WebHost {
 public:
  std::function<void(platform::Machine&)> watcher;
  std::int64_t resumed_ns = 0;

  void wait_until(platform::Machine& m, std::int64_t deadline_ns) override {
    if (watcher) watcher(m);
    WebHost::wait_until(m, deadline_ns);
    resumed_ns = now_ns();
  }
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* name) {
  const std::string_view stage(name);
  WatchedHost host;
  const auto emit = [&](const std::string& line) { host.console_out(line + "\n"); };
  return platform::run(host, [&] {
    if (stage == "intro") pacing::intro(host, emit);
    if (stage == "race") pacing::race(host, emit);
  });
}
