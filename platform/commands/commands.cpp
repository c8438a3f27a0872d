// A desktop program's command line (commands/commands.h): a new session
// recorded and kept, or a command on a recording: played in the window,
// checked in the headless host, made into a clip, turned into a link, or the
// personal bests listed.
#include "commands/commands.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "deflate.h"
#include "gif/clip.h"
#include "headless/headless_host.h"
#include "options.h"
#include "os/file_system.h"
#include "platform/recording.h"
#include "scratch_folder.h"
#include "sessions/checked_bests.h"
#include "sessions/keeper.h"
#include "sessions/link.h"
#include "sessions/load.h"
#include "sessions/names.h"
#include "sessions/replay_folder.h"

namespace platform::commands {

using sessions::FilesFolder;

namespace {

const char* const kBuild = TURTLES_VERSION;
// A verification may take as long as a recording can last, and a day.
constexpr std::int64_t kLongestRun = (record::kMaxLengthNs + 86'400'000'000'000LL) / 1'000'000;

void say(const std::string& program, const std::string& line) {
  std::cerr << program << ": " << line << "\n" << std::flush;
}

std::string class_name(int processor_class) {
  switch (processor_class) {
    case 3:
      return "class 3 (386)";
    case 4:
      return "class 4 (486)";
    case 5:
      return "class 5 (Pentium)";
    default:
      return "no class";
  }
}

std::string laps_name(int laps) { return std::to_string(laps) + (laps == 1 ? " lap" : " laps"); }

// The table's row as the game draws it: hours, minutes, seconds, hundredths.
std::string table_row(std::uint32_t cs) {
  return std::to_string(cs / 360000) + "  " + std::to_string(cs / 6000 % 60) + "  " +
         std::to_string(cs / 100 % 60) + "  " + std::to_string(cs % 100);
}

std::string race_time(std::uint32_t cs) {
  return record::seconds(static_cast<std::int64_t>(cs) * 10'000'000);
}

// The game folder, where the run-time files and recordings/ are: the current
// folder when it holds any of the run-time files (the installed game's
// launcher starts it in the player's folder, which links to them; a folder
// missing one says so as the game does), else the program's own folder (the
// build's game folder), from wherever it is started.
FilesFolder game_folder() {
  const auto holds = [](const std::string& folder) {
    return std::any_of(sessions::kRuntimeFiles.begin(), sessions::kRuntimeFiles.end(),
                       [&](const char* name) { return os::exists(folder + "/" + name); });
  };
  const std::string own = os::program_folder();
  return FilesFolder(holds(".") || own.empty() || !holds(own) ? "." : own);
}

// The recording in file, of the program; none when it has been said why not.
std::optional<sessions::Loaded> load(const Program& p, const std::string& file) {
  sessions::Loaded loaded = sessions::load(file);
  if (loaded.recording && loaded.recording->start.program != p.name) {
    const std::string& of = loaded.recording->start.program;
    loaded.error =
        "is a recording of " + (of.empty() ? "another program" : of) + ", not of " + p.name;
  } else if (loaded.recording) {
    return loaded;
  }
  say(p.name, file + ": " + loaded.error);
  return std::nullopt;
}

// A recording replayed in the headless host, at full speed, in a folder of its
// own: run(host, program, how()) runs the program there.
class HeadlessReplay {
 public:
  HeadlessReplay(const record::Recording& r, const FilesFolder& game)
      : folder_(r, game), replayer_(r), host_(options(r, folder_.path())) {
    host_.settings.start_time_of_day_ns = r.start.time_of_day_ns;
  }
  Run how() { return {.replayer = &replayer_}; }
  const ScratchFolder& folder() const { return folder_; }
  HeadlessHost& host() { return host_; }
  const record::Replayer& replayer() const { return replayer_; }

 private:
  static HeadlessHost::Options options(const record::Recording& r,
                                       const std::filesystem::path& dir) {
    HeadlessHost::Options o;
    o.display = r.start.display;
    o.dir = dir;
    o.time_limit_ms = kLongestRun;
    return o;
  }
  ScratchFolder folder_;
  record::Replayer replayer_;
  HeadlessHost host_;
};

// Whether a kept recording of the program still plays to the same pictures.
bool reproduces(const Program& p, const std::string& file, const FilesFolder& game) {
  const sessions::Loaded loaded = sessions::load(file);
  if (!loaded.recording || loaded.recording->start.program != p.name) return false;
  HeadlessReplay replay(*loaded.recording, game);
  if (!replay.folder().ok()) return false;
  platform::run(replay.host(), p.main, replay.how());
  return replay.replayer().matched();
}

// The first start of a new build plays the bests of earlier builds again, a
// few milliseconds each, before the window opens.
void check_bests(const Program& p, const FilesFolder& game) {
  FilesFolder recordings(game.path_of(sessions::kFolder));
  if (!sessions::bests_to_check(recordings, kBuild)) return;
  const std::string warning = sessions::check_bests(
      recordings, kBuild,
      [&](const std::string& name) { return reproduces(p, recordings.path_of(name), game); });
  if (!warning.empty()) std::cerr << warning << "\n" << std::flush;
}

// A new session in the window; a recorded program's is kept at each series'
// end, and at its end when no series ended in it. A recording that cannot be
// kept is said once.
int play(const Program& p, const Options& o, const FilesFolder& game) {
  if (!p.recorded)
    return run_in_window(
        p.look, p.main,
        [&](Host& h) {
          h.settings.directory = game.path();
          return Run{.observer = p.observer};
        },
        o.window);
  record::Recorder recorder(p.name, kBuild);
  bool kept_one = false, warned = false;
  // While the program runs, the window says it over the picture too; its
  // recording kept at its end comes after the window has gone.
  WindowHost* window = nullptr;
  const auto keep = [&](const record::Recording& r) {
    FilesFolder recordings(game.path_of(sessions::kFolder));
    const std::string warning =
        sessions::keep(recordings, r, sessions::local_time(std::time(nullptr)));
    kept_one = true;
    if (!warning.empty() && !warned) {
      if (window != nullptr)
        window->warn(warning);
      else
        std::cerr << warning << "\n" << std::flush;
    }
    warned = warned || !warning.empty();
  };
  recorder.on_series = keep;
  check_bests(p, game);
  const int code = run_in_window(
      p.look, p.main,
      [&](WindowHost& h) {
        window = &h;
        h.settings.directory = game.path();
        return Run{.observer = p.observer, .recorder = &recorder};
      },
      o.window);
  window = nullptr;
  if (!kept_one && recorder.recording().program_ended) keep(recorder.recording());
  return code;
}

// A moment of a replay as its title says it: minutes and seconds.
std::string clock_time(std::int64_t ns) {
  const long long s = ns / 1'000'000'000;
  const std::string seconds = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds;
}

std::string speed_name(int quarters) {
  if (quarters < record::Replayer::kNormal)
    return "1/" + std::to_string(record::Replayer::kNormal / quarters) + "x";
  return std::to_string(quarters / record::Replayer::kNormal) + "x";
}

// What a replay in the window shows in its title: its time, its length, its
// speed, a pause, and a wait it skips while it does.
class ReplayTitle {
 public:
  ReplayTitle(std::string base, std::int64_t length_ns)
      : base_(std::move(base)), length_ns_(length_ns) {}
  void skipping(std::int64_t at_ns, std::int64_t skipped_ns) {
    skip_ = ", skipping " + record::seconds(skipped_ns);
    skip_until_ns_ = at_ns + record::kLongestShownWaitNs;
  }
  // The title at that moment of the replay, when it changed.
  std::optional<std::string> at(std::int64_t replay_ns, const record::Replayer& r) {
    if (!skip_.empty() && replay_ns >= skip_until_ns_) skip_.clear();
    std::string title = base_ + " " + clock_time(replay_ns) + " / " + clock_time(length_ns_) +
                        ", " + speed_name(r.quarters()) + (r.paused() ? ", paused" : "") + skip_;
    if (title == shown_) return std::nullopt;
    shown_ = title;
    return title;
  }

 private:
  std::string base_, shown_, skip_;
  std::int64_t length_ns_;
  std::int64_t skip_until_ns_ = 0;
};

// The series a replay's program reported, as the table of times says them.
void say_series(const std::vector<record::Series>& all, std::ostream& out) {
  int n = 0;
  for (const record::Series& s : all) {
    out << "Series " << ++n << ": track " << s.track << ", " << laps_name(s.laps) << ", ended at "
        << record::seconds(s.at_ns) << "\n  Table of times:\n";
    for (const std::uint32_t t : s.times) out << "    " << table_row(t) << "\n";
    int player = 0;
    for (const std::uint32_t t : s.times)
      out << "  Race of player " << ++player << ": " << race_time(t) << "\n";
  }
}

int replay(const Program& p, const Options& o, const FilesFolder& game) {
  const auto loaded = load(p, o.file);
  if (!loaded) return 1;
  const record::Recording& r = *loaded->recording;
  ScratchFolder folder(r, game);
  if (!folder.ok()) return say(p.name, folder.error()), 1;
  record::Replayer replayer(r);
  replayer.on_desync = [&](const std::string& line) { say(p.name, o.file + ": " + line); };
  WindowLook look = p.look;
  look.title += " (replay)";
  ReplayTitle title(look.title, record::shown_length(r));
  std::int64_t replay_ns = 0;
  const int code = run_in_window(
      look, p.main,
      [&](WindowHost& h) {
        h.settings.directory = folder.path();
        h.settings.start_time_of_day_ns = r.start.time_of_day_ns;
        const auto retitle = [&] {
          if (const auto t = title.at(replay_ns, replayer)) h.set_title(*t);
        };
        replayer.on_skip = [&](std::int64_t at_ns, std::int64_t skipped_ns) {
          say(p.name, o.file + ": at " + record::seconds(at_ns) + " a wait for input is shown " +
                          record::seconds(skipped_ns) + " shorter");
          title.skipping(replay_ns, skipped_ns);
        };
        replayer.on_look = [&, retitle](std::int64_t ns) {
          replay_ns = ns;
          retitle();
        };
        replayer.on_steer = retitle;
        return Run{.observer = p.observer, .replayer = &replayer};
      },
      o.window);
  if (replayer.desync()) return 1;
  if (replayer.stopped()) {
    std::cout << o.file << ": the replay was ended before the recording's end\n";
    return code;
  }
  std::cout << o.file << ": replayed, " << r.digest.frames << " frames, "
            << record::seconds(r.length_ns) << "\n";
  if (replayer.matched()) {
    std::cerr << p.name << ": " << o.file << ": the pictures matched the recording ("
              << r.digest.frames << " frames)\n";
    say_series(replayer.series(), std::cerr);
  }
  return 0;
}

int verify(const Program& p, const Options& o, const FilesFolder& game) {
  const auto loaded = load(p, o.file);
  if (!loaded) return 1;
  const record::Recording& r = *loaded->recording;
  HeadlessReplay replay(r, game);
  if (!replay.folder().ok()) return say(p.name, replay.folder().error()), 1;
  platform::run(replay.host(), p.main, replay.how());
  const record::Replayer& replayer = replay.replayer();

  std::cout << o.file << ": " << r.start.program << " " << r.start.build << ", "
            << class_name(r.start.processor_class) << ", " << record::seconds(r.length_ns) << "\n";
  int late = 0, waited = 0;
  for (const record::Event& e : r.events) {
    late += e.kind == record::Kind::late;
    waited += e.kind == record::Kind::waited;
  }
  std::cout << "The clock moved up " << late << " times after lateness and " << waited
            << " times after a wait for input.\n";
  std::cout << "A replay shows it in " << record::seconds(record::shown_length(r))
            << ", each wait for input for " << record::seconds(record::kLongestShownWaitNs)
            << " at most.\n";
  say_series(replayer.series(), std::cout);
  if (replayer.matched()) {
    if (replayer.series().empty()) std::cout << "No series ended in it.\n";
    std::cout << "Pictures: matched the digest (" << r.digest.frames << " frames)\n";
    return 0;
  }
  std::cout << "Pictures: did not match: "
            << replayer.desync().value_or("the replay did not reach the end") << "\n";
  return 1;
}

// The recording replayed headless into an animated GIF; a replay that goes
// apart from its recording makes no clip.
int clip(const Program& p, const Options& o, const FilesFolder& game) {
  const auto loaded = load(p, o.file);
  if (!loaded) return 1;
  const record::Recording& r = *loaded->recording;
  HeadlessReplay replay(r, game);
  if (!replay.folder().ok()) return say(p.name, replay.folder().error()), 1;
  const std::filesystem::path out = std::filesystem::absolute(o.out);
  std::string error;
  run_into_clip(replay.host(), p.main, out, error, replay.how());
  if (!error.empty()) return say(p.name, o.out + ": " + error), 1;
  if (!replay.replayer().matched()) {
    os::remove(out.string());
    say(p.name,
        o.file + ": " +
            replay.replayer().desync().value_or("the replay did not reach the recording's end"));
    return 1;
  }
  std::error_code unsized;
  const auto size = std::filesystem::file_size(out, unsized);
  std::cout << o.out << ": " << r.digest.frames << " frames, "
            << record::seconds(record::shown_length(r)) << ", " << (unsized ? 0 : size)
            << " bytes\n";
  return 0;
}

int share(const Program& p, const Options& o) {
  const auto loaded = load(p, o.file);
  if (!loaded) return 1;
  std::string base = o.base;
  if (base.empty()) {
    const char* env = std::getenv("TURTLES_PAGE_URL");
    base = env != nullptr && *env != '\0' ? env : sessions::kDefaultPage;
  }
  const auto packed = deflate_raw(loaded->bytes);
  if (!packed) return say(p.name, o.file + ": cannot be compressed"), 1;
  std::cout << sessions::link(*packed, base) << "\n";
  return 0;
}

int list_bests(const FilesFolder& game) {
  const std::vector<sessions::CheckedBest> all =
      sessions::checked_bests(FilesFolder(game.path_of(sessions::kFolder)), kBuild);
  if (all.empty()) {
    std::cout << "No personal bests yet: " << sessions::kFolder << "/ holds no finished series.\n";
    return 0;
  }
  for (const sessions::CheckedBest& b : all) {
    const sessions::Kept& k = b.best;
    std::cout << "track " << k.track << ", " << laps_name(k.laps) << ", "
              << class_name(k.processor_class) << ": " << race_time(k.best_cs) << "  "
              << sessions::kFolder << "/" << k.name << "  " << sessions::state_words(b) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv, const Program& p) {
  const Parsed parsed = parse(std::vector<std::string>(argv + 1, argv + argc), p.recorded);
  if (!parsed.options) {
    say(p.name, parsed.error + " (see " + p.name + " --help)");
    return 1;
  }
  const Options& o = *parsed.options;
  const FilesFolder game = game_folder();
  switch (o.command) {
    case Options::Command::help:
      std::cout << usage(p.name, p.recorded);
      return 0;
    case Options::Command::version:
      std::cout << p.name << " " << kBuild << "\n";
      return 0;
    case Options::Command::replay:
      return replay(p, o, game);
    case Options::Command::verify:
      return verify(p, o, game);
    case Options::Command::link:
      return share(p, o);
    case Options::Command::clip:
      return clip(p, o, game);
    case Options::Command::bests:
      return list_bests(game);
    case Options::Command::play:
      break;
  }
  return play(p, o, game);
}

}  // namespace platform::commands
