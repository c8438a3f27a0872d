// What a recording says, read without a replay: its series; and how the
// replays and commands write a moment of emulated time.
#include <cstdio>

#include "platform/recording.h"

namespace platform::record {

std::vector<Series> series_of(const Recording& r) {
  std::vector<Series> all;
  for (const Event& e : r.events)
    if (e.kind == Kind::series)
      all.push_back({static_cast<int>(e.a), static_cast<int>(e.b), e.times, 0});
  return all;
}

std::string seconds(std::int64_t ns) {
  const long long cs = ns / 10'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld s", cs / 100, cs % 100);
  return text;
}

}  // namespace platform::record
