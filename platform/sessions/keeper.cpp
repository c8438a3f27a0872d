// The recordings kept in the game folder (keeper.h).
#include "keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

namespace platform::sessions {

namespace fs = std::filesystem;

namespace {

// Stores finished recordings on disk and decides which of them stay. keep() names a recording,
// writes it through write_whole(), then reads the folder again with all_kept() and deletes what is
// neither recent nor a best; bests() takes the same path but deletes nothing. No index is held in
// memory or on disk: the folder is the whole state, and read_kept() decodes each file again on
// every call. The new file must be in place before the folder is read, so that it counts among the
// newest and can replace a best.
std::uint32_t best_of(const record::Series& s) {
  return s.times.empty() ? 0 : *std::min_element(s.times.begin(), s.times.end());
}

}  // namespace

std::optional<Kept> read_kept(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto d = record::decode(bytes);
  if (!d.recording) return std::nullopt;
  const auto series = record::series_of(*d.recording);
  // A recording without a finished race in its last series is turned down here, so best_of() gets
  // at least one time and its 0 for "none" cannot pass for a record.
  if (series.empty() || series.back().times.empty()) return std::nullopt;
  return Kept{file, series.back().track, series.back().laps, d.recording->start.processor_class,
              best_of(series.back())};
}

namespace {

// Every kept recording, oldest first (the names begin with the date).
std::vector<Kept> all_kept(const fs::path& dir) {
  std::vector<Kept> all;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const fs::path& p = e.path();
    // write_whole()'s temporary files fail both tests, so a half-written recording is not listed.
    // Files that read_kept() turns down are left out as well, which means keep() neither counts
    // nor deletes them.
    if (p.extension() != kExtension || p.filename().string().starts_with(".")) continue;
    if (auto k = read_kept(p)) all.push_back(std::move(*k));
  }
  std::sort(all.begin(), all.end(),
            [](const Kept& a, const Kept& b) { return a.file.filename() < b.file.filename(); });
  return all;
}

}  // namespace

std::vector<Kept> bests_of(const std::vector<Kept>& all) {
  std::map<std::tuple<int, int, int>, Kept> best;
  for (const Kept& k : all) {
    const auto key = std::make_tuple(k.track, k.laps, k.processor_class);
    const auto it = best.find(key);
    // The strict comparison lets the earlier entry win a tie; with the list from all_kept() that
    // is the one whose name sorts first.
    if (it == best.end() || k.best_cs < it->second.best_cs) best[key] = k;
  }
  std::vector<Kept> out;
  for (auto& [key, k] : best) out.push_back(k);
  return out;
}

bool write_whole(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::string name = file.filename().string();
  name.insert(0, 1, '.');
  name.append(".part");
  // The temporary file is a sibling of the final one, for instance .a.trec.part for a.trec,
  // because rename() replaces a file in one step only within one file system.
  const fs::path temp = file.parent_path() / name;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again from the same offset; a short one moves done forward and
    // the loop writes the remainder.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename, so the final name does not come to stand for
  // contents that were not yet stored.
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  // unlink() may change errno too, so the reason is picked first: rename's own if all before it
  // went well, else the one saved ahead of close().
  const int failed = ok ? errno : saved;
  ::unlink(temp.c_str());
  errno = failed;
  return false;
}

std::string file_name(const record::Recording& r, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return file_name(r, local);
}

std::string file_name(const record::Recording& r, const std::tm& local) {
  const auto series = record::series_of(r);
  const int track = series.empty() ? 0 : series.back().track;
  const int laps = series.empty() ? 0 : series.back().laps;
  char date[32];
  // Fixed-width fields from year down to second make the order of names the order of time, which
  // all_kept() sorts by.
  std::strftime(date, sizeof date, "%Y-%m-%d_%H%M%S", &local);
  return std::string(date) + "_track" + std::to_string(track) + "_" + std::to_string(laps) +
         (laps == 1 ? "lap" : "laps") + "_class" + std::to_string(r.start.processor_class);
}

std::string keep(const fs::path& folder, const record::Recording& r, std::time_t now) {
  const fs::path dir = folder / kFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot keep the recording in " + dir.string() + ": " + ec.message();
  const std::string stem = file_name(r, now);
  fs::path file = dir / (stem + kExtension);
  // Two series ending in the same second would share a name; the second gets "-2", the next "-3",
  // and no earlier recording is overwritten.
  for (int n = 2; fs::exists(file, ec); ++n)
    file = dir / (stem + "-" + std::to_string(n) + kExtension);
  if (!write_whole(file, record::encode(r)))
    return "cannot keep the recording " + file.string() + ": " + std::strerror(errno);

  // The newest kKept and every best stay; the rest go.
  const std::vector<Kept> all = all_kept(dir);
  const std::vector<Kept> best = bests_of(all);
  // Written as a sum because all.size() - kKept would wrap around below 50 files. With 53 files,
  // entries 0, 1 and 2 are candidates for removal.
  for (std::size_t i = 0; i + kKept < all.size(); ++i) {
    const bool is_best =
        std::any_of(best.begin(), best.end(), [&](const Kept& b) { return b.file == all[i].file; });
    if (!is_best) fs::remove(all[i].file, ec);
  }
  return {};
}

std::vector<Kept> bests(const fs::path& folder) { return bests_of(all_kept(folder / kFolder)); }

}  // namespace platform::sessions
