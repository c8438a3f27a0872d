// A desktop program's sessions (sessions/sessions.h): a new session recorded
// and kept, or a command on a recording: played in the window, checked in the
// headless host, turned into a link, or the personal bests listed.
#include "sessions/sessions.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "headless/headless_host.h"
#include "keeper.h"
#include "link.h"
#include "load.h"
#include "options.h"
#include "platform/recording.h"
#include "replay_folder.h"

namespace platform::sessions {

namespace {

// Carries out what the command line asks of a recorded program. main() parses the options and
// hands over to one function per command; with none given, play() runs the program with a recorder
// attached and saves each series through keep(). replay() and verify() share one preparation: load
// the file, build a temporary ReplayFolder, then give the host a Replayer, that folder and the
// recorded start time before the program runs. Results go to standard output, complaints through
// say() to standard error, and the return values become the exit code.
const char* const kBuild = TURTLES_VERSION;
// A recording holds at most 30 days of emulated time.
constexpr std::int64_t kLongestRun = 31LL * 24 * 3600 * 1000;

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
  // 365432 hundredths, for instance, give 1 hour, 0 minutes, 54 seconds and 32 hundredths.
  return std::to_string(cs / 360000) + "  " + std::to_string(cs / 6000 % 60) + "  " +
         std::to_string(cs / 100 % 60) + "  " + std::to_string(cs % 100);
}

std::string race_time(std::uint32_t cs) {
  // Hundredths to nanoseconds; widened first, as 32 bits would overflow from 430 hundredths on.
  return record::seconds(static_cast<std::int64_t>(cs) * 10'000'000);
}

int play(const Program& p) {
  record::Recorder recorder(p.name, kBuild);
  // Runs while the game is still going, each time a series is reported, so a failure to save is
  // only printed and does not touch the exit code.
  recorder.on_series = [&p](const record::Recording& r) {
    const std::string warning = keep(".", r, std::time(nullptr));
    if (!warning.empty()) say(p.name, warning);
  };
  return run_in_window(p.look, p.main, [&recorder](Host& h) { h.recorder = &recorder; });
}

int replay(const Program& p, const Options& o) {
  const Loaded loaded = load(o.file, p.name);
  if (!loaded.recording) return say(p.name, loaded.error), 1;
  const record::Recording& r = *loaded.recording;
  // Declared before the replayer and alive until the function returns: the host works in this
  // folder during the run, and its destructor deletes it afterwards.
  ReplayFolder folder(r, ".");
  if (!folder.ok()) return say(p.name, folder.error()), 1;
  record::Replayer replayer(r);
  replayer.on_desync = [&](const std::string& line) { say(p.name, o.file + ": " + line); };
  WindowLook look = p.look;
  look.title += " (replay)";
  const int code = run_in_window(look, p.main, [&](Host& h) {
    h.replayer = &replayer;
    h.settings.directory = folder.path();
    h.settings.start_time_of_day_ns = r.start.time_of_day_ns;
  });
  // A desync gives 1 whatever the window returned. Otherwise the window's code counts only if the
  // replayer says it was stopped.
  if (replayer.desync()) return 1;
  return replayer.stopped() ? code : 0;
}

int verify(const Program& p, const Options& o) {
  const Loaded loaded = load(o.file, p.name);
  if (!loaded.recording) return say(p.name, loaded.error), 1;
  const record::Recording& r = *loaded.recording;
  ReplayFolder folder(r, ".");
  if (!folder.ok()) return say(p.name, folder.error()), 1;
  record::Replayer replayer(r);
  HeadlessHost::Options options;
  // The display comes from the recording, not from the program's look, since the pictures are
  // compared with those of the recorded run.
  options.display = r.start.display;
  options.dir = folder.path();
  // A day more than the longest recording, so the limit does not cut a valid one short.
  options.time_limit_ms = kLongestRun;
  HeadlessHost host(options);
  host.settings.start_time_of_day_ns = r.start.time_of_day_ns;
  host.replayer = &replayer;
  platform::run(host, p.main);

  std::cout << o.file << ": " << r.start.program << " " << r.start.build << ", "
            << class_name(r.start.processor_class) << ", " << record::seconds(r.length_ns)
            << "\n";
  int late = 0, waited = 0;
  for (const record::Event& e : r.events) {
    // The comparison adds 1 or 0.
    late += e.kind == record::Kind::late;
    waited += e.kind == record::Kind::waited;
  }
  std::cout << "The clock moved up " << late << " times after lateness and " << waited
            << " times after a wait for input.\n";
  int n = 0;
  for (const record::Series& s : replayer.series()) {
    std::cout << "Series " << ++n << ": track " << s.track << ", " << laps_name(s.laps)
              << ", ended at " << record::seconds(s.at_ns) << "\n  Table of times:\n";
    for (const std::uint32_t t : s.times) std::cout << "    " << table_row(t) << "\n";
    int player = 0;
    for (const std::uint32_t t : s.times)
      std::cout << "  Race of player " << ++player << ": " << race_time(t) << "\n";
  }
  if (n == 0) std::cout << "No series ended in it.\n";
  // The exit code rests on this alone; the counts and tables printed above are for the reader.
  if (replayer.matched()) {
    std::cout << "Pictures: matched the digest (" << r.digest.frames << " frames)\n";
    return 0;
  }
  // With no desync noted, the mismatch means that the replay ended too early.
  std::cout << "Pictures: did not match: "
            << replayer.desync().value_or("the replay did not reach the end") << "\n";
  return 1;
}

int share(const Program& p, const Options& o) {
  const Loaded loaded = load(o.file, p.name);
  if (!loaded.recording) return say(p.name, loaded.error), 1;
  std::string base = o.base;
  if (base.empty()) {
    const char* env = std::getenv("TURTLES_PAGE_URL");
    // The --base option comes first, then the environment variable, then the built-in page. A
    // variable set to nothing counts as unset.
    base = env != nullptr && *env != '\0' ? env : kDefaultPage;
  }
  // Packs the file's bytes as they were read instead of encoding the recording anew, so the link
  // carries exactly that file.
  const auto text = link(loaded.bytes, base);
  if (!text) return say(p.name, o.file + ": cannot be compressed"), 1;
  std::cout << *text << "\n";
  return 0;
}

int list_bests(const Program&) {
  const std::vector<Kept> all = bests(".");
  if (all.empty()) {
    std::cout << "No personal bests yet: " << kFolder << "/ holds no finished series.\n";
    return 0;
  }
  // Only the file name is taken from k.file and put behind kFolder, which drops the leading "./"
  // that searching "." brings.
  for (const Kept& k : all)
    std::cout << "track " << k.track << ", " << laps_name(k.laps) << ", "
              << class_name(k.processor_class) << ": " << race_time(k.best_cs) << "  "
              << (std::filesystem::path(kFolder) / k.file.filename()).string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv, const Program& p) {
  // A program that is not recorded leaves before parsing, so its arguments are ignored, not
  // refused.
  if (!p.recorded) return run_in_window(p.look, p.main);
  const Parsed parsed = parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    say(p.name, parsed.error);
    std::cerr << usage(p.name);
    return 1;
  }
  const Options& o = *parsed.options;
  switch (o.command) {
    case Options::Command::replay:
      return replay(p, o);
    case Options::Command::verify:
      return verify(p, o);
    case Options::Command::link:
      return share(p, o);
    case Options::Command::bests:
      return list_bests(p);
    case Options::Command::play:
      break;
  }
  return play(p);
}

}  // namespace platform::sessions
