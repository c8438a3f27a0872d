// What a recording says, read without a replay: its series, how long a
// replay shows it; and how the
// replays and commands write a moment of emulated time.
#include <algorithm>
#include <cstdio>

#include "core/record/kinds.h"
#include "platform/recording.h"

namespace platform::record {

std::vector<Series> series_of(const Recording& r) {
  std::vector<Series> all;
  for (const Event& e : r.events)
    if (e.kind == Kind::series)
      all.push_back({static_cast<int>(e.a), static_cast<int>(e.b), e.times, 0});
  return all;
}

Wait wait_from(const Recording& r, std::size_t i) {
  const std::vector<Event>& events = r.events;
  Wait w{0, i};
  for (std::size_t j = i; j < events.size(); ++j) {
    // The input that ends a wait comes before its last move of the clock, in its call.
    std::size_t k = j;
    while (k < events.size() && events[k].call == events[j].call &&
           kinds::row(events[k].kind).role == kinds::Role::input)
      ++k;
    if (k == events.size() || events[k].call != events[j].call || events[k].kind != Kind::waited)
      break;
    w.ns += events[k].a;
    w.end = j = k;
    ++w.end;
  }
  return w;
}

std::int64_t shown_length(const Recording& r) {
  std::int64_t skipped = 0;
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const Wait w = wait_from(r, i);
    skipped += std::max<std::int64_t>(0, w.ns - kLongestShownWaitNs);
    i = std::max(i, w.end);
  }
  return r.length_ns - skipped;
}

std::string seconds(std::int64_t ns) {
  const long long cs = ns / 10'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld s", cs / 100, cs % 100);
  return text;
}

}  // namespace platform::record
