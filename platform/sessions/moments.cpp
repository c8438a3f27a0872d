// A replay's moments (sessions/moments.h).
#include "sessions/moments.h"

#include "headless/virtual_clock.h"
#include "platform/run.h"

namespace platform::sessions {

namespace {

// A host with no device: its clock jumps where a real one would sleep, it
// hands in no input and takes no picture.
class Unseen : public Host {
 public:
  explicit Unseen(Settings s) : Host(std::move(s)) { takes_frames = false; }
  std::int64_t now_ns() override { return clock_.now_ns(); }
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t) override {
    return clock_.sleep_until(earliest_ns);
  }
  void take_input(Machine&) override {}
  bool present(Machine&, const Picture&) override { return true; }
  void write_console(Stream, std::string_view) override {}

 private:
  VirtualClock clock_;
};

}  // namespace

std::vector<Race> races_in(const record::Recording& r, const std::function<void()>& program,
                           const std::filesystem::path& folder) {
  Unseen host({.display = r.start.display,
               .start_time_of_day_ns = r.start.time_of_day_ns,
               .directory = folder});
  record::Replayer replayer(r);
  RaceLog races;
  run(host, program, {.observer = &races, .replayer = &replayer});
  return races.races();
}

}  // namespace platform::sessions
