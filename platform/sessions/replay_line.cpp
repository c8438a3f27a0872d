// What a replay says of itself (sessions/replay_line.h).
#include "sessions/replay_line.h"

namespace platform::sessions {

namespace {

// A moment of a replay: minutes and seconds.
std::string clock_time(std::int64_t ns) {
  // Part seconds are dropped: 83.9 s shows as 1:23.
  const long long s = ns / 1'000'000'000;
  const std::string seconds = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds;
}

// Both divisions are whole-number ones, and quarters must not be 0, since the slow branch divides
// by it.
std::string speed_name(int quarters) {
  if (quarters < record::Replayer::kNormal)
    return "1/" + std::to_string(record::Replayer::kNormal / quarters) + "x";
  return std::to_string(quarters / record::Replayer::kNormal) + "x";
}

std::string result(const record::Replayer& r) {
  if (!r.matched()) return "it went apart from the recording";
  std::string line = "the pictures matched";
  if (r.series().empty()) return line;
  const char* between = "; times: ";
  for (const std::uint32_t cs : r.series().back().times) {
    // Hundredths become nanoseconds, 1234 giving 12,340,000,000; without the cast the product
    // would wrap in 32 bits from 430 hundredths on.
    line.append(between).append(record::seconds(static_cast<std::int64_t>(cs) * 10'000'000));
    between = ", ";
  }
  return line;
}

}  // namespace

// A later call replaces the wait before it, since only one is held.
void ReplayLine::skipping(std::int64_t replay_ns, std::int64_t skipped_ns) {
  skip_ = ", skipping " + record::seconds(skipped_ns);
  skip_from_ns_ = replay_ns;
  skip_until_ns_ = replay_ns + record::kLongestShownWaitNs;
}

// Once cleared, the skip text does not come back when the replay returns to that moment; it takes
// another skipping() call.
std::optional<std::string> ReplayLine::at(std::int64_t replay_ns, const record::Replayer& r) {
  // A wait skipped is said while it is shown, not after a jump away from it.
  if (!skip_.empty() && (replay_ns >= skip_until_ns_ || replay_ns < skip_from_ns_)) skip_.clear();
  std::string line = r.at_end()
                         ? "ended: " + result(r)
                         : clock_time(replay_ns) + " / " + clock_time(length_ns_) + ", " +
                               speed_name(r.quarters()) + (r.paused() ? ", paused" : "") + skip_;
  // Times show in whole seconds, so frequent calls mostly end here, and the host updates its title
  // or status only when the text differs.
  if (line == shown_) return std::nullopt;
  shown_ = line;
  return line;
}

}  // namespace platform::sessions
