// A run in the headless host made into a clip (gif/clip.h): the host's
// pictures, as it presents them, go to the writer.
#include "gif/clip.h"
#include "headless/headless_host.h"

namespace platform {

namespace {

// Watches the run for the clip, and passes on to the caller's observer.
class Filming : public Relay {
 public:
  Filming(ClipWriter& clip, Observer* next) : Relay(next), clip_(clip) {}
  void on_frame(Machine& m, std::int64_t at_ns, const Frame& f) override {
    Relay::on_frame(m, at_ns, f);
    clip_.add(at_ns, f);
  }
  // The run ends at the machine's time, which can be ahead of the host's clock.
  void on_exit(Machine& m, int code) override {
    end_ns = shown_ns(m);
    Relay::on_exit(m, code);
  }
  bool watches_frames() const override { return true; }
  std::int64_t end_ns = 0;

 private:
  ClipWriter& clip_;
};

}  // namespace

int run_into_clip(HeadlessHost& host, const std::function<void()>& program,
                  const std::filesystem::path& file, std::string& error, const Run& how) {
  ClipWriter clip(file);
  Filming filming(clip, how.observer);
  Run filmed = how;
  filmed.observer = &filming;
  const int code = run(host, program, filmed);
  error = clip.finish(filming.end_ns) ? std::string() : clip.error();
  return code;
}

}  // namespace platform
