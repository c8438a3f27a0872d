// The page's sessions (web/web_sessions.h), by the rules every host keeps
// (platform/sessions): recorded and kept, the bests listed, replays, and the
// screenshots' names.
#include "web/web_sessions.h"

#include <emscripten.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"
#include "sessions/folder.h"
#include "sessions/keeper.h"
#include "sessions/link.h"
#include "sessions/load.h"
#include "sessions/moments.h"
#include "sessions/names.h"
#include "sessions/replay_line.h"
#include "sessions/replay_folder.h"
#include "web/page_protocol.h"
#include "web/replayable.h"
#include "web/web_host.h"

// The page's side (host.js): the local time (year, month, day, hours, minutes,
// seconds); the game folder's recordings/ changed (or could not: why); a line
// about a replay, of a kind (page_protocol.h): the file cannot be used, the
// replay went apart, or it matched to its end.
extern "C" {
void web_local_time(int* fields);
void web_recordings_kept(const char* warning);
void web_replay_line(const char* line, int kind);
// A replay's own line as it goes (sessions/replay_line.h), whether it is
// paused, and whether it has reached its end.
void web_replay_state(const char* line, int paused, int over);
}

namespace platform::web {

namespace {

const char* const kBuild = TURTLES_VERSION;
// The game folder: the module's working folder (page.js makes it).
const sessions::FilesFolder kGame(".");
// What the page's screenshots are named after.
const char* screenshots_of = "turtles";

// The page's clock of the day, as the browser has it: the C library's
// would bring the browser's time zones into a first visit's download.
std::tm local_time() {
  int t[6];
  web_local_time(t);
  std::tm local{};
  local.tm_year = t[0] - 1900;
  local.tm_mon = t[1] - 1;
  local.tm_mday = t[2];
  local.tm_hour = t[3];
  local.tm_min = t[4];
  local.tm_sec = t[5];
  return local;
}

// The game folder's recordings/, which the page's store
// (page/recordings_store.js) writes through to the browser's storage at each
// change.
class Recordings : public sessions::WatchedFolder {
 public:
  Recordings() : WatchedFolder(files_) {}

 private:
  void changed(const std::string&) override { web_recordings_kept(""); }
  sessions::FilesFolder files_{kGame.path_of(sessions::kFolder)};
};

// A series' recording kept; or the page told why it could not be.
void keep(const record::Recording& r) {
  Recordings recordings;
  const std::string warning = sessions::keep(recordings, r, local_time());
  if (!warning.empty()) web_recordings_kept(warning.c_str());
}

// The recording in file, of one of the programs; none when the page has been
// told in one line what is wrong with it.
std::optional<Opened> read(const std::string& label, const char* file, const Replayable* programs,
                           int count) {
  Opened opened = open_recording(file, programs, count);
  if (opened.recording) return opened;
  web_replay_line((label + ": " + opened.error).c_str(), kReplayUnusable);
  return std::nullopt;
}

// The recording in file, with folder laid out for its replay; none when the
// page has been told why not.
std::optional<Opened> prepare(const std::string& name, const char* file, const char* folder,
                              const Replayable* programs, int count) {
  std::optional<Opened> opened = read(name, file, programs, count);
  if (!opened) return opened;
  sessions::FilesFolder replay(folder);
  const std::string error = sessions::lay_out_replay(kGame, replay, *opened->recording);
  if (!error.empty()) {
    web_replay_line((name + ": " + error).c_str(), kReplayUnusable);
    return std::nullopt;
  }
  screenshots_of = opened->program->window_class;
  return opened;
}

}  // namespace

int play(const char* name, bool recorded, void (*main)(), Observer* observer) {
  if (!recorded) return run_in_page(program(main), {.observer = observer});
  record::Recorder recorder(name, kBuild);
  recorder.on_series = [](const record::Recording& r) { keep(r); };
  return run_in_page(program(main), {.observer = observer, .recorder = &recorder});
}

bool check(const char* label, const char* file, const Replayable* programs, int count) {
  return read(label, file, programs, count).has_value();
}

int replay(const char* label, const char* file, const char* folder, bool from_start,
           const Replayable* programs, int count, Observer* observer) {
  const std::string name(label);
  std::optional<Opened> opened = prepare(name, file, folder, programs, count);
  if (!opened) return -1;
  const record::Recording& r = *opened->recording;
  record::Replayer replayer(r);
  replayer.on_desync = [&name](const std::string& line) {
    web_replay_line((name + ": " + line).c_str(), kReplayDesync);
  };
  const std::function<void()> main = program(opened->program->main);
  const std::vector<Race> races = sessions::races_in(r, main, folder);
  replayer.mark(races);
  if (!from_start && !races.empty()) replayer.seek_to(races.front().ready_ns);
  sessions::ReplayLine line(record::shown_length(r));
  std::int64_t replay_ns = 0;
  const auto tell = [&] {
    if (const auto said = line.at(replay_ns, replayer))
      web_replay_state(said->c_str(), replayer.paused() ? 1 : 0, replayer.at_end() ? 1 : 0);
  };
  replayer.on_skip = [&](std::int64_t, std::int64_t skipped_ns) {
    line.skipping(replay_ns, skipped_ns);
  };
  replayer.on_look = [&](std::int64_t ns) {
    replay_ns = ns;
    tell();
  };
  replayer.on_steer = tell;
  replayer.on_over = [&] {
    if (replayer.matched())
      web_replay_line((name + ": the pictures matched the recording (" +
                       std::to_string(r.digest.frames) + " frames)")
                          .c_str(),
                      kReplayMatched);
    tell();
  };
  return run_in_page(main, {.observer = observer, .replayer = &replayer},
                     {.directory = folder, .time_of_day_ns = r.start.time_of_day_ns});
}

std::vector<sessions::Kept> bests() {
  return sessions::bests(sessions::FilesFolder(kGame.path_of(sessions::kFolder)));
}

void name_screenshots_after(const char* window_class) { screenshots_of = window_class; }

}  // namespace platform::web

extern "C" {

// The names the page's script shares with the sessions, separated by tabs:
// the game folder's folder of kept recordings, their files' extension, the
// share link's fragment before its recording, the largest recording read in
// bytes and what follows the name of a larger one. The page stops reading a
// link or a file there: a larger one would only be refused after it.
EMSCRIPTEN_KEEPALIVE const char* web_recordings_names() {
  static const std::string names =
      std::string(platform::sessions::kFolder) + "\t" + platform::sessions::kExtension + "\t" +
      platform::sessions::kFragment + "\t" + std::to_string(platform::sessions::kLargest) + "\t" +
      platform::sessions::kTooLarge;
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
           k.name + "\n";
  return out.c_str();
}

// The name the page downloads a screenshot of the running program as: the
// desktop's name of it, at the page's local time.
EMSCRIPTEN_KEEPALIVE const char* web_screenshot_name() {
  static std::string name;
  name = platform::sessions::screenshot_name(platform::web::screenshots_of,
                                             platform::web::local_time());
  return name.c_str();
}
}
