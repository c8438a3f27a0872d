// The gaps to a ghost and the table of lap times (ghost/gaps.h).
#include "ghost/gaps.h"

#include <algorithm>
#include <cstdio>

namespace platform::ghost {

namespace {

// Takes hundredths that are not negative, as the remainder would carry its own minus sign;
// Gap::text() passes the magnitude. 1234 gives "12.34" and 5 gives "0.05".
std::string two_decimals(std::int64_t cs) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cs / 100),
                static_cast<long long>(cs % 100));
  return text;
}

// A lap's length: from the line before it (or the start) to its line.
std::int64_t lap_length(const Race& r, std::size_t lap) {
  return r.lap_ns[lap] - (lap == 0 ? 0 : r.lap_ns[lap - 1]);
}

std::string row(const std::string& head, std::int64_t you, std::int64_t ghost) {
  char text[96];
  std::snprintf(text, sizeof text, "%-5s %8s %8s %7s", head.c_str(), two_decimals(you).c_str(),
                two_decimals(ghost).c_str(), Gap{0, you - ghost}.text().c_str());
  return text;
}

}  // namespace

std::string Gap::text() const {
  if (cs == 0) return "0.00";
  std::string text(1, cs > 0 ? '+' : '-');
  return text.append(two_decimals(cs > 0 ? cs : -cs));
}

std::int64_t hundredths(std::int64_t ns) {
  // Rounds to the nearest hundredth, halves away from zero, because the division truncates:
  // 15,000,000 ns gives 2 and -15,000,000 gives -2.
  return (ns >= 0 ? ns + 5'000'000 : ns - 5'000'000) / 10'000'000;
}

std::optional<Gap> lap_gap(const Race& live, const Race& ghost, int laps) {
  const auto at = static_cast<std::size_t>(laps - 1);
  if (laps < 1 || at >= live.lap_ns.size() || at >= ghost.lap_ns.size()) return std::nullopt;
  // Lap times count from the start, so this is the whole gap so far. It rounds after subtracting,
  // while the table rounds first: 10.004 s against 9.996 s is +0.01 here but 0.00 there.
  return Gap{laps, hundredths(live.lap_ns[at] - ghost.lap_ns[at])};
}

std::vector<std::string> side_by_side(const Race& live, const Race& ghost) {
  std::vector<std::string> rows;
  char head[96];
  std::snprintf(head, sizeof head, "%-5s %8s %8s %7s", "Lap", "You", "Ghost", "Gap");
  rows.emplace_back(head);
  const std::size_t laps = std::min(live.lap_ns.size(), ghost.lap_ns.size());
  // The value laps means no lap lost time; on a tie the earlier lap keeps the mark.
  std::size_t worst = laps;
  std::int64_t most_lost = 0;
  for (std::size_t i = 0; i < laps; ++i) {
    const std::int64_t you = hundredths(lap_length(live, i));
    const std::int64_t them = hundredths(lap_length(ghost, i));
    rows.push_back(row(std::to_string(i + 1), you, them));
    if (you - them > most_lost) most_lost = you - them, worst = i;
  }
  // Row 0 is the heading, so lap index i stands in row i + 1.
  if (worst < laps) rows[worst + 1] += "  most time lost";
  if (live.finished && live.over()) rows.push_back(row("Time", live.time_cs, ghost.time_cs));
  return rows;
}

}  // namespace platform::ghost
