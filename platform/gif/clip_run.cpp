// A run in the headless host made into a clip (gif/clip.h): the host's
// pictures, as it presents them, go to the writer.
#include "gif/clip.h"
#include "headless/headless_host.h"

namespace platform {

int run_into_clip(HeadlessHost& host, const std::function<void()>& program,
                  const std::filesystem::path& file, std::string& error) {
  ClipWriter clip(file);
  auto frame_watcher = std::move(host.on_frame);
  auto end_watcher = std::move(host.on_end);
  host.on_frame = [&](std::int64_t at_ns, const Frame& f) {
    if (frame_watcher) frame_watcher(at_ns, f);
    clip.add(at_ns, f);
  };
  // The run ends at the machine's time, which can be ahead of the host's clock.
  std::int64_t end_ns = 0;
  host.on_end = [&](Machine& m) {
    end_ns = emulated_ns(m);
    if (end_watcher) end_watcher(m);
  };
  const int code = run(host, program);
  host.on_frame = std::move(frame_watcher);
  host.on_end = std::move(end_watcher);
  error = clip.finish(end_ns) ? std::string() : clip.error();
  return code;
}

}  // namespace platform
