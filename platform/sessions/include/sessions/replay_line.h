// What a replay says of itself as it goes, the same in the window's title and
// the page's status: its time, its length and its speed, a pause, and a wait
// for input it skips while it shows it; at its end, its result (whether the
// pictures matched, and the last series' times).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/recording.h"

namespace platform::sessions {

class ReplayLine {
 public:
  explicit ReplayLine(std::int64_t length_ns) : length_ns_(length_ns) {}
  // A wait for input is shown shortened from that moment of the replay.
  void skipping(std::int64_t replay_ns, std::int64_t skipped_ns);
  // The line at that moment of the replay, when it changed: "1:23 / 4:13, 2x"
  // or "ended: the pictures matched; times: 12.34 s".
  std::optional<std::string> at(std::int64_t replay_ns, const record::Replayer& r);

 private:
  std::int64_t length_ns_;
  std::string shown_, skip_;
  std::int64_t skip_from_ns_ = 0, skip_until_ns_ = 0;
};

}  // namespace platform::sessions
