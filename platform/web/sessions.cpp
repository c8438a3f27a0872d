// The page's sessions (web/web_sessions.h): recorded and kept, the bests
// listed, replays, and clips.
#include <dirent.h>
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clip_host.h"
#include "gif/clip_images.h"
#include "keeper.h"
#include "link.h"
#include "platform/observer.h"
#include "platform/recording.h"
#include "web/page_protocol.h"
#include "web/web_host.h"
#include "web/web_sessions.h"

// The page's side (host.js): the local time (year, month, day, hours, minutes,
// seconds); a series' recording kept (or why it could not be); a line about a
// replay, of a kind: 0 the file cannot be used, 1 the replay went apart, 2 it
// matched to its end.
extern "C" {
void web_local_time(int* fields);
void web_recordings_kept(const char* warning);
void web_replay_line(const char* line, int kind);
// A clip's images for the page's encoder (clip.js): its global table and its
// size first, then each image as it comes (0 when it could not be taken); the page's
// input is the clip's from the first call, until web_host_end.
void web_clip_begin(const std::uint32_t* colours, int count, int width, int height);
int web_clip_image(int x, int y, int w, int h, const std::uint8_t* pixels,
                   const std::uint32_t* colours, int count, int transparent, int delay_cs);
void web_host_end(int text_shown);
}

namespace platform::web {

namespace {

const char* const kBuild = TURTLES_VERSION;
// Far more than a day of play: a larger file is not one of ours.
constexpr std::size_t kLargest = 64u << 20;

// The keeper's own folder work goes through std::filesystem, which would add
// to a first visit's download; the page does it with a few calls of the C
// library.

// A whole file, or none.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kLargest)
    bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

// Every kept recording, oldest first (the names begin with the date).
std::vector<sessions::Kept> all_kept() {
  std::vector<sessions::Kept> all;
  const std::string dir = sessions::kFolder;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name.starts_with(".") || !name.ends_with(sessions::kExtension)) continue;
      auto k = sessions::read_kept(dir + "/" + e->d_name);
      if (!k) continue;
      // In order as it comes: one folder's paths sort as their names do.
      const auto at = std::upper_bound(all.begin(), all.end(), *k,
                                       [](const sessions::Kept& a, const sessions::Kept& b) {
                                         return a.file.native() < b.file.native();
                                       });
      all.insert(at, std::move(*k));
    }
    ::closedir(d);
  }
  return all;
}

// As the desktop keeps a series: written whole, then the newest kKept and
// every best stay and the rest go. The warning line on failure, else empty.
std::string keep(const record::Recording& r) {
  const std::string dir = sessions::kFolder;
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    return "cannot keep the recording in " + dir + ": " + std::strerror(errno);
  // The page's clock of the day, as the browser has it: the C library's
  // would bring the browser's time zones into a first visit's download.
  int t[6];
  web_local_time(t);
  std::tm local{};
  local.tm_year = t[0] - 1900;
  local.tm_mon = t[1] - 1;
  local.tm_mday = t[2];
  local.tm_hour = t[3];
  local.tm_min = t[4];
  local.tm_sec = t[5];
  const std::string stem = dir + "/" + sessions::file_name(r, local);
  std::string file = stem + sessions::kExtension;
  struct stat st {};
  for (int n = 2; ::stat(file.c_str(), &st) == 0; ++n)
    file = stem + "-" + std::to_string(n) + sessions::kExtension;
  if (!sessions::write_whole(file, record::encode(r)))
    return "cannot keep the recording " + file + ": " + std::strerror(errno);
  const std::vector<sessions::Kept> all = all_kept();
  const std::vector<sessions::Kept> best = sessions::bests_of(all);
  for (std::size_t i = 0; i + sessions::kKept < all.size(); ++i) {
    const bool is_best = std::any_of(best.begin(), best.end(),
                                     [&](const sessions::Kept& b) { return b.file == all[i].file; });
    if (!is_best) ::unlink(all[i].file.c_str());
  }
  return {};
}

struct Readable {
  record::Recording recording;
  const Replayable* program = nullptr;
};

// The recording in file, of one of the programs; none when the page has been
// told in one line what is wrong with it.
std::optional<Readable> read(const std::string& label, const char* file,
                             const Replayable* programs, int count) {
  const auto fail = [&label](const std::string& what) {
    web_replay_line((label + ": " + what).c_str(), kReplayUnusable);
    return std::nullopt;
  };
  const auto bytes = read_file(file);
  if (!bytes) return fail("cannot be read");
  if (bytes->size() > kLargest) return fail("is too large to be a recording");
  record::Decoded d = record::decode(*bytes);
  if (!d.recording) return fail(d.error);
  const std::string& program = d.recording->start.program;
  for (int i = 0; i < count; ++i)
    if (program == programs[i].name) return Readable{std::move(*d.recording), &programs[i]};
  return fail("is a recording of " + (program.empty() ? std::string("another program") : program) +
              ", which the page does not replay");
}

// A program's main as the host runs it. (A lambda, not the pointer itself:
// std::function's type information of a function pointer would bring in the
// C++ library's matching of pointer types.)
std::function<void()> program(void (*main)()) {
  return [main] { main(); };
}

// The recording in file, with the param.dat of its processor class written in
// folder for its replay; none when the page has been told why not.
std::optional<Readable> prepare(const std::string& name, const char* file, const char* folder,
                                const Replayable* programs, int count) {
  std::optional<Readable> readable = read(name, file, programs, count);
  if (!readable) return readable;
  // The first line the game reads: the class, or one that names none.
  std::vector<std::uint8_t> param;
  const int processor_class = readable->recording.start.processor_class;
  if (processor_class != 0) param.push_back(static_cast<std::uint8_t>('0' + processor_class));
  if (!sessions::write_whole(std::string(folder) + "/param.dat", param)) {
    web_replay_line((name + ": cannot write param.dat for the replay").c_str(), kReplayUnusable);
    return std::nullopt;
  }
  return readable;
}

}  // namespace

int play(const char* name, bool recorded, void (*main)(), Observer* observer) {
  if (!recorded) return run_in_page(program(main), {.observer = observer});
  record::Recorder recorder(name, kBuild);
  recorder.on_series = [](const record::Recording& r) { web_recordings_kept(keep(r).c_str()); };
  return run_in_page(program(main), {.observer = observer, .recorder = &recorder});
}

bool check(const char* label, const char* file, const Replayable* programs, int count) {
  return read(label, file, programs, count).has_value();
}

int replay(const char* label, const char* file, const char* folder, const Replayable* programs,
           int count, Observer* observer) {
  const std::string name(label);
  std::optional<Readable> readable = prepare(name, file, folder, programs, count);
  if (!readable) return -1;
  const record::Recording& r = readable->recording;
  record::Replayer replayer(r);
  replayer.on_desync = [&name](const std::string& line) {
    web_replay_line((name + ": " + line).c_str(), kReplayDesync);
  };
  const int code =
      run_in_page(program(readable->program->main), {.observer = observer, .replayer = &replayer},
                  {.directory = folder, .time_of_day_ns = r.start.time_of_day_ns});
  if (replayer.matched())
    web_replay_line((name + ": the pictures matched the recording (" +
                     std::to_string(r.digest.frames) + " frames)").c_str(), kReplayMatched);
  return code;
}

// The recording in file replayed in the clip host, its pictures laid out as a
// clip's images, each handed to the page's encoder as it comes. A replay that
// goes apart from its recording makes no clip: it is said, as a replay's is.
int clip(const char* label, const char* file, const char* folder, const Replayable* programs,
         int count) {
  const std::string name(label);
  std::optional<Readable> readable = prepare(name, file, folder, programs, count);
  if (!readable) return -1;
  const record::Recording& r = readable->recording;
  record::Replayer replayer(r);
  const auto colours = clip::global_colours();
  web_clip_begin(colours.data(), static_cast<int>(colours.size()), clip::kWidth, clip::kHeight);
  ClipImages images([](const clip::Image& i) {
    return web_clip_image(i.x, i.y, i.w, i.h, i.pixels.data(), i.colours.data(),
                          static_cast<int>(i.colours.size()), i.transparent, i.delay_cs) != 0;
  });
  ClipHost host({.display = r.start.display,
                 .start_time_of_day_ns = r.start.time_of_day_ns,
                 .directory = folder},
                r.length_ns, images);
  std::int64_t end_ns = 0;
  const int code = run(
      host, program(readable->program->main),
      {.replayer = &replayer, .on_end = [&end_ns](Machine& m, int) { end_ns = emulated_ns(m); }});
  web_host_end(0);
  if (host.stopped()) return -1;  // the page asked for another program
  if (!replayer.matched()) {
    web_replay_line((name + ": " + replayer.desync().value_or(
                                       "the replay did not reach the recording's end")).c_str(), kReplayDesync);
    return -1;
  }
  if (!images.finish(end_ns)) {
    const std::string why = images.error().empty() ? "the page could not take it" : images.error();
    web_replay_line((name + ": no clip is made: " + why).c_str(), kReplayUnusable);
    return -1;
  }
  return code;
}

std::vector<sessions::Kept> bests() { return sessions::bests_of(all_kept()); }

}  // namespace platform::web

extern "C" {

// The names the page's script shares with the sessions, separated by tabs:
// the game folder's folder of kept recordings, their files' extension, and the
// share link's fragment before its recording.
EMSCRIPTEN_KEEPALIVE const char* web_recordings_names() {
  static const std::string names = std::string(platform::sessions::kFolder) + "\t" +
                                   platform::sessions::kExtension + "\t" +
                                   platform::sessions::kFragment;
  return names.c_str();
}

// The personal bests, one a line: track, laps, processor class, the best race
// in hundredths and in seconds as the tables say it, and the file's name in
// recordings/, separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* web_bests() {
  static std::string out;
  out.clear();
  for (const platform::sessions::Kept& k : platform::web::bests())
    out += std::to_string(k.track) + "\t" + std::to_string(k.laps) + "\t" +
           std::to_string(k.processor_class) + "\t" + std::to_string(k.best_cs) + "\t" +
           platform::record::seconds(static_cast<std::int64_t>(k.best_cs) * 10'000'000) + "\t" +
           k.file.filename().string() + "\n";
  return out.c_str();
}
}
