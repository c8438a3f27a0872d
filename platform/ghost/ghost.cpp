// Racing a ghost (ghost/ghost.h).
//
// A ghost's recording is replayed whole on a machine of its own, on the
// headless host's virtual clock with a race log watching, before the race it
// is raced in (a one-minute session of the game, intro and menu included,
// replays in about 20 ms, its pictures checked against its digest); at each
// frame of the live race the ghost stands at the pose that log gives for the
// live race's time. That is the pose a second machine stepped in lockstep
// beside the live one would have at that race time, and the same replay of
// the same recording; but the programs are blocking procedures and the page
// has one thread, so a second machine stepped frame by frame would need a
// second stack.
#include "ghost/ghost.h"

#include "core/machine.h"
#include "sessions/keeper.h"
#include "sessions/load.h"

namespace platform::ghost {

namespace {

std::string laps_name(int laps) { return std::to_string(laps) + (laps == 1 ? " lap" : " laps"); }

// How long a gap shows in its corner, and the lap times over the table.
constexpr std::int64_t kGapNs = 2'000'000'000, kTableNs = 10'000'000'000;

Tone tone(const Gap& g) {
  return g.behind() ? Tone::behind : g.ahead() ? Tone::ahead : Tone::plain;
}

}  // namespace

GhostRace::GhostRace(Setup setup, Shows shows, Observer* next)
    : RaceLog(next), setup_(std::move(setup)), shows_(std::move(shows)) {}

std::optional<TurtlePose> GhostRace::pose(const Machine& m) const {
  if (!ghost_) return std::nullopt;
  const Race& g = ghost_->race;
  const std::int64_t t = run_ns(m) - start_ns_;
  if (t < 0 || t > g.end_ns - g.start_ns) return std::nullopt;
  const TurtlePose p = g.pose_at(t);
  if (!p.shown) return std::nullopt;
  return p;
}

void GhostRace::on_race(Machine& m, const RaceReport& r) {
  if (r.what == RaceReport::What::ready) {
    if (r.player == 1) series_from_ = races().size();
    chosen_ = choose(r.track, r.laps);
    for (const std::string& line : unsaid_)
      if (shows_.line) shows_.line(m, line);
    unsaid_.clear();
  }
  RaceLog::on_race(m, r);
  switch (r.what) {
    case RaceReport::What::ready:
      break;
    case RaceReport::What::start:
      ghost_ = std::move(chosen_);
      chosen_.reset();
      start_ns_ = races().back().start_ns;
      if (!ghost_) break;
      note_ghost(m, ghost_->digest, ghost_->number);
      m.layers.refresh = [this](Machine& at) {
        const auto p = pose(at);
        at.layers.set_ghost(p ? std::optional<GhostPose>({p->x, p->y, p->heading}) : std::nullopt);
      };
      break;
    case RaceReport::What::lap:
      if (!ghost_) break;
      if (const auto gap = lap_gap(races().back(), ghost_->race, r.laps)) show(m, *gap);
      break;
    case RaceReport::What::end: {
      if (!ghost_) break;
      if (r.finished) show(m, {0, static_cast<std::int64_t>(r.time_cs) - ghost_->race.time_cs});
      const std::vector<std::string> table = side_by_side(races().back(), ghost_->race);
      std::string text;
      for (const std::string& row : table) text += (text.empty() ? "" : "\n") + row;
      m.layers.show_message(text, m.host.now_ns() + kTableNs);
      if (shows_.table) shows_.table(m, table);
      m.layers.refresh = nullptr;
      m.layers.set_ghost(std::nullopt);
      ghost_.reset();
      break;
    }
  }
}

std::optional<Ghost> GhostRace::choose(int track, int laps) {
  switch (setup_.choice.kind) {
    case Choice::Kind::off:
      return std::nullopt;
    case Choice::Kind::file:
      return of_file(track, laps);
    case Choice::Kind::best:
      return best(track, laps);
  }
  return std::nullopt;
}

std::optional<Ghost> GhostRace::of_file(int track, int laps) {
  const std::string& file = setup_.choice.file;
  const Replayed* replay = replayed(file, file);
  if (replay == nullptr) return std::nullopt;
  const int i = fastest(replay->races, track, laps);
  if (i < 0) {
    say(file + ": it has no finished race of track " + std::to_string(track) + " over " +
        laps_name(laps) + "; the race runs without a ghost");
    return std::nullopt;
  }
  return Ghost{replay->races[static_cast<std::size_t>(i)], replays_.at(file).recording.digest.hash,
               i + 1};
}

std::optional<Ghost> GhostRace::best(int track, int laps) {
  const sessions::FilesFolder recordings(setup_.game->path_of(sessions::kFolder));
  std::optional<sessions::Kept> kept;
  for (sessions::Kept& k : sessions::bests(recordings))
    if (k.track == track && k.laps == laps && k.processor_class == setup_.processor_class())
      kept = std::move(k);
  std::optional<Ghost> series = of_series(track, laps);
  if (series && (!kept || series->race.time_cs < kept->best_cs)) return series;
  if (!kept) return std::nullopt;
  const std::string path = recordings.path_of(kept->name);
  const Replayed* replay = replayed(path, std::string(sessions::kFolder) + "/" + kept->name);
  const int i = replay != nullptr ? fastest(replay->races, track, laps) : -1;
  if (i < 0) return series;
  return Ghost{replay->races[static_cast<std::size_t>(i)], replays_.at(path).recording.digest.hash,
               i + 1};
}

std::optional<Ghost> GhostRace::of_series(int track, int laps) const {
  const std::vector<Race>& all = races();
  std::optional<Ghost> best;
  for (std::size_t i = series_from_; i < all.size(); ++i) {
    const Race& r = all[i];
    if (!r.over() || !r.finished || r.track != track || r.laps != laps) continue;
    if (!best || r.time_cs < best->race.time_cs) best = Ghost{r, 0, static_cast<int>(i) + 1};
  }
  return best;
}

const Replayed* GhostRace::replayed(const std::string& path, const std::string& name) {
  if (const auto it = replays_.find(path); it != replays_.end())
    return it->second.replayed.error.empty() ? &it->second.replayed : nullptr;
  Kept& kept = replays_[path];
  const auto failed = [&](const std::string& why) -> const Replayed* {
    kept.replayed.error = why;
    say(name + ": " + why + "; the race runs without a ghost");
    return nullptr;
  };
  sessions::Loaded loaded = sessions::load(path);
  if (!loaded.recording) return failed(loaded.error);
  const record::Start& start = loaded.recording->start;
  if (start.program != setup_.program_name)
    return failed("it is a recording of " +
                  (start.program.empty() ? "another program" : start.program) + ", not of " +
                  setup_.program_name);
  if (const int live = setup_.processor_class(); start.processor_class != live)
    return failed("its processor class is " + std::to_string(start.processor_class) +
                  ", this game's is " + std::to_string(live));
  kept.recording = std::move(*loaded.recording);
  kept.replayed = replay_races(kept.recording, setup_.program, *setup_.game, *setup_.scratch);
  if (!kept.replayed.error.empty()) return failed(kept.replayed.error);
  return &kept.replayed;
}

void GhostRace::show(Machine& m, const Gap& gap) {
  m.layers.show_corner(gap.text(), tone(gap), m.host.now_ns() + kGapNs);
}

void GhostRace::say(const std::string& line) {
  if (said_.insert(line).second) unsaid_.push_back(line);
}

}  // namespace platform::ghost
