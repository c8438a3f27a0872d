// The recordings kept in the game folder (sessions/keeper.h).
#include "sessions/keeper.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "sessions/load.h"
#include "sessions/names.h"

namespace platform::sessions {

namespace {

// What a kept file holds, if it is one of ours: its last series, if any, and
// whether that series has a table of times, which only makes it a best.
std::optional<Kept> read_kept(const Folder& folder, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  if (folder.read(name, kLargest, bytes) != 0) return std::nullopt;
  const auto d = record::decode(bytes);
  if (!d.recording) return std::nullopt;
  Kept k{name, 0, 0, d.recording->start.processor_class, 0, false, d.recording->start.build};
  const auto series = record::series_of(*d.recording);
  if (series.empty() || series.back().times.empty()) return k;
  const auto& times = series.back().times;
  k.track = series.back().track;
  k.laps = series.back().laps;
  k.best_cs = *std::min_element(times.begin(), times.end());
  k.timed = true;
  return k;
}

// Every kept recording, oldest first (the names begin with the date). A name
// the keeper writes is never hidden: a hidden one is a file being written.
std::vector<Kept> all_kept(const Folder& folder) {
  std::vector<Kept> all;
  for (const std::string& name : folder.names()) {
    if (name.starts_with(".") || !name.ends_with(kExtension)) continue;
    auto k = read_kept(folder, name);
    if (!k) continue;
    // In order as it comes, which is a little less code than a sort: for the
    // page, whose every byte is in a first visit's download.
    const auto at =
        std::upper_bound(all.begin(), all.end(), name,
                         [](const std::string& n, const Kept& b) { return n < b.name; });
    all.insert(at, std::move(*k));
  }
  return all;
}

// The best of each track, laps and class.
std::vector<Kept> bests_of(const std::vector<Kept>& all) {
  std::map<std::tuple<int, int, int>, Kept> best;
  for (const Kept& k : all) {
    if (!k.timed) continue;
    const auto key = std::make_tuple(k.track, k.laps, k.processor_class);
    const auto it = best.find(key);
    if (it == best.end() || k.best_cs < it->second.best_cs) best[key] = k;
  }
  std::vector<Kept> out;
  for (auto& [key, k] : best) out.push_back(k);
  return out;
}

}  // namespace

std::string cannot_keep(const std::string& what, const std::string& folder, int error) {
  return "Cannot keep " + what + " in " + folder + ": " + std::strerror(error);
}

std::string keep(Folder& recordings, const record::Recording& r, const std::tm& local) {
  if (const int error = recordings.make(); error != 0)
    return cannot_keep("the recording", recordings.path(), error);
  std::string name = recording_name(r, local);
  for (int n = 2; recordings.exists(name); ++n) name = recording_name(r, local, n);
  if (const int error = recordings.write(name, record::encode(r)); error != 0)
    return cannot_keep("the recording", recordings.path(), error);

  // The newest kKept and every best stay; the rest go.
  const std::vector<Kept> all = all_kept(recordings);
  const std::vector<Kept> best = bests_of(all);
  for (std::size_t i = 0; i + kKept < all.size(); ++i) {
    const bool is_best =
        std::any_of(best.begin(), best.end(), [&](const Kept& b) { return b.name == all[i].name; });
    if (!is_best) recordings.remove(all[i].name);
  }
  return {};
}

std::vector<Kept> bests(const Folder& recordings) { return bests_of(all_kept(recordings)); }

}  // namespace platform::sessions
