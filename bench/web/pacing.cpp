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

struct WatchedHost : platform::WebHost {
  WatchedHost() { observer = &watch; }
  pacing::Watch watch{*this};
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* name) {
  const std::string_view stage(name);
  WatchedHost host;
  const auto emit = [&](const std::string& line) {
    host.write_console(platform::Stream::out, line + "\n");
  };
  return platform::run(host, [&] {
    if (stage == "intro") pacing::intro(host.watch, emit);
    if (stage == "race") pacing::race(host.watch, emit);
  });
}
