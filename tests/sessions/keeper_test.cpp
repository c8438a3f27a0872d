// The recordings kept in the game folder's recordings/, over both kinds of
// folder a host keeps them in: the desktop's files, and the page's, whose
// every change is told as it is made (the page's store writes it through to
// the browser's storage). One table, each case run against both kinds: named
// by date, track, laps and class; the last 50 and every personal best kept; a
// full disk, a folder that cannot be made and one that refuses to be written
// each cost one warning, leave no file behind and tell the page nothing.
#include "sessions/keeper.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <compare>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "full_disk.h"
#include "game_dir.h"
#include "sessions/folder.h"
#include "told_folder.h"

namespace {

namespace fs = std::filesystem;
namespace record = platform::record;
namespace sessions = platform::sessions;
using sessions::Folder;
using testing_support::GameDir;

record::Recording series(int track, int laps, int processor_class, std::uint32_t best_cs) {
  record::Recording r;
  r.start = {"turtles", "test", processor_class, 0, true};
  r.events = {{10, record::Kind::series, track, laps, {best_cs + 500, best_cs}}};
  r.calls = 10;
  return r;
}

// 2026-12-26 at 12:00, and seconds later.
std::tm noon(int seconds = 0) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 26;
  t.tm_hour = 12;
  t.tm_min = seconds / 60;
  t.tm_sec = seconds % 60;
  return t;
}

// The name a recording of track, 3 laps and class 4 kept at noon(seconds) has.
std::string kept_at(int seconds, int track = 1, const char* rest = "_3laps_class4") {
  char name[64];
  std::snprintf(name, sizeof name, "2026-12-26-12%02d%02d_track%d%s.trec", seconds / 60,
                seconds % 60, track, rest);
  return name;
}

// A folder that refuses every write, as one no user may write does (a test
// run as root could write any folder it makes).
class Refusing : public Folder {
 public:
  explicit Refusing(Folder& folder) : folder_(folder) {}
  const std::string& path() const override { return folder_.path(); }
  std::vector<std::string> names() const override { return folder_.names(); }
  int read(const std::string& name, std::size_t limit,
           std::vector<std::uint8_t>& bytes) const override {
    return folder_.read(name, limit, bytes);
  }
  int write(const std::string&, std::span<const std::uint8_t>) override { return EACCES; }
  int remove(const std::string& name) override { return folder_.remove(name); }
  int make() override { return folder_.make(); }
  bool exists(const std::string& name) const override { return folder_.exists(name); }

 private:
  Folder& folder_;
};

// Keeps r at noon(seconds); the warning, which must be none but for the last.
using Keep = std::function<std::string(const record::Recording& r, int seconds)>;

struct Best {
  int track, laps, processor_class;
  std::uint32_t best_cs;
  std::string name;
  bool operator==(const Best&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Best& b) {
    return out << b.track << "," << b.laps << "," << b.processor_class << ": " << b.best_cs << " "
               << b.name;
  }
};

struct Case {
  const char* what;
  std::function<void(const GameDir&)> before;  // what the game folder holds first
  std::function<std::string(const Keep&)> keep;
  bool refusing = false;  // the folder refuses to be written
  std::string warning;    // what the last warning says (empty: there is none)
  std::set<std::string> kept;
  std::set<std::string> let_go;  // kept for a while, then let go
  std::vector<Best> bests;
};

// A series of each: track, laps, class, its best and when, kept in turn; the
// warnings together.
struct Kept {
  int track, laps, cls;
  std::uint32_t cs;
  int seconds;
};
std::string keep_each(const Keep& keep, const std::vector<Kept>& each) {
  std::string warnings;
  for (const Kept& k : each) warnings += keep(series(k.track, k.laps, k.cls, k.cs), k.seconds);
  return warnings;
}

// The best of track 1 comes first and of track 2 second; sixty slower series
// of track 1 follow, then bests of another class and of another number of laps.
std::string fifty_and_the_bests(const Keep& keep) {
  std::vector<Kept> each{{1, 3, 4, 1000, 0}, {2, 3, 4, 3000, 1}};
  for (int i = 0; i < 60; ++i) each.push_back({1, 3, 4, 2000u + i, 10 + i});
  each.push_back({1, 3, 5, 5000, 100});
  each.push_back({1, 2, 4, 5000, 101});
  return keep_each(keep, each);
}

// A best, then sixty sessions that ended without a table of times: each
// counts among the last fifty, and none is a best.
std::string untimed_after_a_best(const Keep& keep) {
  std::string warnings = keep_each(keep, {{1, 3, 4, 1000, 0}});
  record::Recording untimed = series(1, 3, 4, 0);
  untimed.events.clear();
  untimed.program_ended = true;
  for (int i = 0; i < 60; ++i) warnings += keep(untimed, 10 + i);
  return warnings;
}

std::set<std::string> names_at(int from, int to) {
  std::set<std::string> names;
  for (int s = from; s < to; ++s) names.insert(kept_at(s));
  return names;
}

std::vector<Case> cases() {
  std::set<std::string> fifty = names_at(22, 70);  // the last of the slow ones
  fifty.insert({kept_at(0), kept_at(1, 2), kept_at(100, 1, "_3laps_class5"),
                kept_at(101, 1, "_2laps_class4")});
  const std::string noon_name = kept_at(0);
  return {
      {"two series in one second: the second is -2",
       {},
       [](const Keep& keep) {
         return keep_each(keep, {{1, 3, 4, 100, 0}, {1, 3, 4, 90, 0}, {4, 1, 3, 100, 61}});
       },
       false,
       "",
       {noon_name, "2026-12-26-120000_track1_3laps_class4-2.trec",
        "2026-12-26-120101_track4_1lap_class3.trec"},
       {},
       {{1, 3, 4, 90, "2026-12-26-120000_track1_3laps_class4-2.trec"},
        {4, 1, 3, 100, "2026-12-26-120101_track4_1lap_class3.trec"}}},
      {"the last fifty and every best",
       {},
       fifty_and_the_bests,
       false,
       "",
       fifty,
       names_at(10, 22),
       {{1, 2, 4, 5000, kept_at(101, 1, "_2laps_class4")},
        {1, 3, 4, 1000, kept_at(0)},
        {1, 3, 5, 5000, kept_at(100, 1, "_3laps_class5")},
        {2, 3, 4, 3000, kept_at(1, 2)}}},
      {"sessions without a table of times are kept among the last fifty and are no best",
       {},
       untimed_after_a_best,
       false,
       "",
       [] {
         std::set<std::string> names{kept_at(0)};
         for (int s = 20; s < 70; ++s) names.insert(kept_at(s, 0, "_0laps_class4"));
         return names;
       }(),
       [] {
         std::set<std::string> names;
         for (int s = 10; s < 20; ++s) names.insert(kept_at(s, 0, "_0laps_class4"));
         return names;
       }(),
       {{1, 3, 4, 1000, kept_at(0)}}},
      {"a file that is not a recording stays and is no best",
       [](const GameDir& d) {
         fs::create_directory(d / sessions::kFolder);
         d.write("recordings/notes.trec", "not a recording");
       },
       [](const Keep& keep) {
         return keep_each(keep, {{1, 3, 4, 100, 0}});
       },
       false,
       "",
       {"notes.trec", noon_name},
       {},
       {{1, 3, 4, 100, noon_name}}},
      {"a full disk",
       [](const GameDir& d) { fs::create_directory(d / sessions::kFolder); },
       [](const Keep& keep) {
         return testing_support::on_a_full_disk([&] {
           return keep_each(keep, {{1, 3, 4, 100, 0}});
         });
       },
       false,
       "Cannot keep the recording in DIR: File too large",
       {},
       {},
       {}},
      {"a file where the folder should be",
       [](const GameDir& d) { d.write(sessions::kFolder, "a file"); },
       [](const Keep& keep) {
         return keep_each(keep, {{1, 3, 4, 100, 0}});
       },
       false,
       "Cannot keep the recording in DIR: Not a directory",
       {},
       {},
       {}},
      {"a folder that refuses to be written",
       {},
       [](const Keep& keep) {
         return keep_each(keep, {{1, 3, 4, 100, 0}});
       },
       true,
       "Cannot keep the recording in DIR: Permission denied",
       {},
       {},
       {}},
  };
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A change told: the file's name, and whether it was there when it was told.
struct Told {
  std::string name;
  bool there;
  auto operator<=>(const Told&) const = default;
};

void run_case(const Case& c, bool page) {
  SCOPED_TRACE(std::string(c.what) + (page ? ", the page's folder" : ", the desktop's folder"));
  GameDir dir(false);
  if (c.before) c.before(dir);
  const fs::path path = dir / sessions::kFolder;
  sessions::FilesFolder files(path.string());
  Refusing refusing(files);
  Folder& under = c.refusing ? static_cast<Folder&>(refusing) : files;
  std::multiset<Told> told;
  sessions_test::ToldFolder watched(under, [&](const std::string& name) {
    told.insert({name, fs::exists(path / name)});
  });
  Folder& folder = page ? static_cast<Folder&>(watched) : under;
  const std::string previously =
      dir.exists(sessions::kFolder) && !fs::is_directory(path) ? dir.read(sessions::kFolder) : "";

  const std::string warning =
      c.keep([&](const record::Recording& r, int s) { return sessions::keep(folder, r, noon(s)); });

  std::string want = c.warning;
  if (const auto at = want.find("DIR"); at != std::string::npos) want.replace(at, 3, path.string());
  EXPECT_EQ(warning, want);
  EXPECT_EQ(files_in(path), c.kept);
  if (!previously.empty()) {
    EXPECT_EQ(dir.read(sessions::kFolder), previously);
  }
  std::vector<Best> bests;
  for (const sessions::Kept& k : sessions::bests(folder))
    bests.push_back({k.track, k.laps, k.processor_class, k.best_cs, k.name});
  EXPECT_EQ(bests, c.bests);
  // The page is told each file written once it is whole, and each let go once
  // it is gone; nothing when nothing changed.
  std::multiset<Told> want_told;
  if (page) {
    for (const std::string& name : c.kept)
      if (name.starts_with("2026")) want_told.insert({name, true});
    for (const std::string& name : c.let_go) want_told.insert({name, true});
    for (const std::string& name : c.let_go) want_told.insert({name, false});
  }
  EXPECT_TRUE(told == want_told) << told.size() << " changes told, " << want_told.size() << " made";
}

TEST(KeptRecordings, InEitherKindOfFolder) {
  for (const Case& c : cases()) {
    run_case(c, false);
    run_case(c, true);
  }
}

// A kept file's best is the best race of the series it ends with, whatever
// else it holds; a file that ends with no table of times is no best. Files of
// every ending, each alone in the folder, then all of them together.
TEST(KeptRecordings, TheBestIsOfTheLastSeriesAndOfNoEmptyTable) {
  using Times = std::vector<std::uint32_t>;
  struct Ending {
    const char* what;
    std::vector<record::Event> events;
    bool program_ended;
    std::vector<Best> bests;  // of the file as name.trec
  };
  const auto series_of = [](std::uint64_t call, int track, int laps, Times times) {
    return record::Event{call, record::Kind::series, track, laps, std::move(times)};
  };
  const record::Event key{5, record::Kind::key, 'a', 0x1e};
  const record::Event end{30, record::Kind::end, 0};
  const std::vector<Ending> endings{
      {"a full table of times",
       {key, series_of(20, 2, 3, {4100, 3900, 4000})},
       false,
       {{2, 3, 4, 3900, "name.trec"}}},
      {"one player's table", {series_of(20, 4, 1, {777})}, false, {{4, 1, 4, 777, "name.trec"}}},
      {"a series with no times", {key, series_of(20, 2, 3, {})}, false, {}},
      {"Esc before the table: the program ended with no series", {key, end}, true, {}},
      {"a series, then the program's end",
       {series_of(20, 1, 2, {5000, 4500}), end},
       true,
       {{1, 2, 4, 4500, "name.trec"}}},
      {"several series, the last with no times",
       {series_of(10, 1, 3, {3000}), series_of(20, 2, 3, {})},
       false,
       {}},
      {"several series, the last the slower",
       {series_of(10, 1, 3, {3000}), series_of(20, 2, 1, {9000, 8000})},
       false,
       {{2, 1, 4, 8000, "name.trec"}}},
      {"no events at all", {}, true, {}},
  };
  const auto file = [](const Ending& e) {
    record::Recording r;
    r.start = {"turtles", "test", 4, 0, true};
    r.events = e.events;
    r.calls = 40;
    r.program_ended = e.program_ended;
    return record::encode(r);
  };
  GameDir all(false);
  sessions::FilesFolder together((all / "recordings").string());
  ASSERT_EQ(together.make(), 0);
  std::vector<Best> every;
  int n = 0;
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    GameDir dir(false);
    sessions::FilesFolder folder((dir / "recordings").string());
    ASSERT_EQ(folder.make(), 0);
    ASSERT_EQ(folder.write("name.trec", file(e)), 0);
    std::vector<Best> bests;
    for (const sessions::Kept& k : sessions::bests(folder))
      bests.push_back({k.track, k.laps, k.processor_class, k.best_cs, k.name});
    EXPECT_EQ(bests, e.bests);
    const std::string name = "file" + std::to_string(++n) + ".trec";
    ASSERT_EQ(together.write(name, file(e)), 0);
    for (Best b : e.bests) every.push_back((b.name = name, b));
  }
  std::vector<Best> bests;
  for (const sessions::Kept& k : sessions::bests(together))
    bests.push_back({k.track, k.laps, k.processor_class, k.best_cs, k.name});
  std::sort(every.begin(), every.end(), [](const Best& a, const Best& b) {
    return std::tie(a.track, a.laps, a.processor_class) <
           std::tie(b.track, b.laps, b.processor_class);
  });
  EXPECT_EQ(bests, every);

  // A best equalled later stays the first one's; a hidden file is one being
  // written, and is no best however fast.
  const Ending equal{"", {series_of(20, 2, 3, {3900})}, false, {}};
  const Ending faster{"", {series_of(20, 2, 3, {100})}, false, {}};
  ASSERT_EQ(together.write("file9.trec", file(equal)), 0);
  ASSERT_EQ(together.write(".file0.trec", file(faster)), 0);
  bests.clear();
  for (const sessions::Kept& k : sessions::bests(together))
    bests.push_back({k.track, k.laps, k.processor_class, k.best_cs, k.name});
  EXPECT_EQ(bests, every);
}

}  // namespace
