// The replayer (platform/recording.h): hands the core the recording's events
// at their calls, checks every picture composed against the digest's
// checkpoints, the series the program reports and where the program ends, and
// says the first place where the replay goes apart from the recording.
#include <algorithm>

#include "core/record/digest.h"
#include "core/record/kinds.h"
#include "platform/races.h"
#include "platform/recording.h"

namespace platform::record {

namespace {

bool same_series(const Event& e, int track, int laps, const std::vector<std::uint32_t>& times) {
  return e.kind == Kind::series && e.a == track && e.b == laps && e.times == times;
}

}  // namespace

Replayer::Replayer(const Recording& r) : rec_(r), hash_(kDigestSeed) {}

// Keeps the first difference alone, since later ones mostly follow from it.
void Replayer::went_apart(std::int64_t at_ns, const std::string& what) {
  if (desync_) return;
  desync_ = "the replay went apart from the recording at " + seconds(at_ns) + ": " + what;
  if (on_desync) on_desync(*desync_);
}

// Hands out the event at next_ and moves past it, or gives nullptr when this call has none left to
// hand out. shown_wait() counts on next_ - 1 being the event handed out last.
const Event* Replayer::next(std::uint64_t call, std::int64_t at_ns, bool up_to_wait) {
  const std::vector<Event>& events = rec_.events;
  // A series the program did not report where the recording has it.
  while (next_ < events.size() && events[next_].call < call) {
    went_apart(at_ns, "the program did not end a series where the recording did");
    ++next_;
  }
  if (next_ == events.size() || events[next_].call != call) return nullptr;
  // A report is the program's to make (Replayer::series).
  if (kinds::row(events[next_].kind).role == kinds::Role::report) return nullptr;
  if (up_to_wait) {
    // Looks ahead without moving next_: events go out early only while a wait still lies ahead in
    // this call. Of a key, a waited and a late, the key and the waited go out now, and the late
    // stays for the pass without up_to_wait.
    std::size_t i = next_;
    while (i < events.size() && events[i].call == call && events[i].kind != Kind::waited) ++i;
    if (i == events.size() || events[i].call != call) return nullptr;
  }
  return &events[next_++];
}

void Replayer::frame(std::int64_t at_ns, const KeptFrame& kept) {
  seek_shown_ = seek_shown_ || at_ns >= seek_to_ns_;
  // Taken before the count goes up, so it is the time of the first picture in the block the next
  // checkpoint covers.
  if (frames_ % kCheckpointFrames == 0) checked_from_ns_ = at_ns;
  hash_ = chain(hash_, at_ns, kept);
  ++frames_;
  if (frames_ % kCheckpointFrames != 0) return;
  const std::uint64_t n = frames_ / kCheckpointFrames;
  if (n > rec_.digest.checkpoints.size()) {
    // Checkpoint n closes block n. With K for kCheckpointFrames, picture 2K is held against
    // checkpoints[1], and a difference is told as frames K + 1 to 2K, since the hash cannot say
    // which of them it was.
    went_apart(at_ns, "there are more pictures than the recording has");
  } else if (rec_.digest.checkpoints[static_cast<std::size_t>(n - 1)] != checkpoint(hash_)) {
    went_apart(checked_from_ns_, "the pictures differ (frames " +
                                     std::to_string(frames_ - kCheckpointFrames + 1) + " to " +
                                     std::to_string(frames_) + ", up to " + seconds(at_ns) + ")");
  }
}

// Call it right after next() has handed out a waited event. One wait may be several moves of the
// clock, which share one allowance: three moves of half kLongestShownWaitNs show a half, a half
// and nothing. wait_end_ tells a further move of the same wait from a new one.
std::int64_t Replayer::shown_wait(std::int64_t at_ns) {
  const std::size_t at = next_ - 1;
  if (at >= wait_end_) {
    const Wait w = wait_from(rec_, at);
    wait_end_ = w.end;
    wait_shown_ns_ = kLongestShownWaitNs;
    wait_shortened_ = w.ns > kLongestShownWaitNs;
    // On the way to a moment sought, nothing is shown of it.
    if (wait_shortened_ && on_skip && !seeking(at_ns)) on_skip(at_ns, w.ns - kLongestShownWaitNs);
  }
  const std::int64_t shown = std::min(rec_.events[at].a, wait_shown_ns_);
  wait_shown_ns_ -= shown;
  return shown;
}

void Replayer::pause(bool on) {
  paused_ = on;
  if (on_steer) on_steer();
}

void Replayer::speed(int quarters) {
  // However often steer() halves or doubles the speed, it stays within these bounds.
  quarters_ = std::clamp(quarters, kSlowest, kFastest);
  if (on_steer) on_steer();
}

// jump() searches both lists by halving, so the races must come in order of time. A race's start
// counts among the laps, and lap times are turned from race time into run time.
void Replayer::mark(const std::vector<Race>& races) {
  races_ns_.clear();
  laps_ns_.clear();
  for (const Race& race : races) {
    races_ns_.push_back(race.ready_ns);
    laps_ns_.push_back(race.start_ns);
    for (const std::int64_t lap : race.lap_ns) laps_ns_.push_back(race.start_ns + lap);
  }
}

bool Replayer::jump(Jump to, std::int64_t at_ns) {
  // During a seek forward, a further jump counts from the moment sought: at 10 s on the way to 60
  // s, the next race is the first after 60 s.
  const std::int64_t from = std::max(at_ns, seek_to_ns_);
  const auto after = [from](const std::vector<std::int64_t>& moments) {
    return std::upper_bound(moments.begin(), moments.end(), from);
  };
  std::int64_t target = 0;
  switch (to) {
    case Jump::next_race:
    case Jump::next_lap: {
      const std::vector<std::int64_t>& moments = to == Jump::next_race ? races_ns_ : laps_ns_;
      const auto next = after(moments);
      if (next == moments.end()) return false;
      target = *next;
      break;
    }
    case Jump::previous_race: {
      if (races_ns_.empty()) return false;
      const auto shown = after(races_ns_);  // past the race shown
      const auto distance = shown - races_ns_.begin();
      // Two back from the first race after from. With races at 10, 50 and 90 s and from at 60 s,
      // distance is 2 and the target 10 s; within the first race distance is 1, and the bound at 0
      // goes back to its beginning.
      target = races_ns_[static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, distance - 2))];
      break;
    }
    case Jump::start:
      break;
  }
  seek_to(target);
  // Events are handed out forwards, so a target behind at_ns needs the replay begun again;
  // rewind() clears the mark.
  rewinding_ = target < at_ns;
  if (on_steer) on_steer();
  return true;
}

// Puts back what a run through the recording changes. The moment sought, the pause, the speed, the
// marks and a difference already told are left, so a seek backwards goes on after the restart.
void Replayer::rewind() {
  next_ = 0;
  frames_ = 0;
  hash_ = kDigestSeed;
  checked_from_ns_ = 0;
  series_.clear();
  wait_end_ = 0;
  wait_shown_ns_ = 0;
  wait_shortened_ = false;
  finished_ = false;
  cut_reached_ = false;
  stopped_ = false;
  rewinding_ = false;
}

bool Replayer::steer(std::uint8_t character, std::uint8_t scan, std::int64_t at_ns) {
  // The extended keys' scan codes, with no character.
  constexpr std::uint8_t kHome = 71, kPageUp = 73, kPageDown = 81;
  if (character == 0 && (scan == kPageDown || scan == kPageUp || scan == kHome)) {
    jump(scan == kPageDown ? Jump::next_race
         : scan == kPageUp ? Jump::previous_race
                           : Jump::start,
         at_ns);
    // The key counts as the replay's even when the jump found nowhere to go.
    return true;
  }
  switch (character) {
    case ' ':
      pause(!paused_);
      return true;
    case '-':
    case '[':
      speed(quarters_ / 2);
      return true;
    case '+':
    case '=':
    case ']':
      speed(quarters_ * 2);
      return true;
    case 'l':
    case 'L':
      jump(Jump::next_lap, at_ns);
      return true;
    default:
      return false;
  }
}

bool Replayer::series(std::uint64_t call, std::int64_t at_ns, int track, int laps,
                      const std::vector<std::uint32_t>& times) {
  series_.push_back({track, laps, times, at_ns});
  const std::vector<Event>& events = rec_.events;
  if (next_ < events.size() && events[next_].call == call &&
      same_series(events[next_], track, laps, times)) {
    // On a mismatch next_ stays put, and next() passes the recorded series once its call has gone
    // by.
    ++next_;
  } else {
    went_apart(at_ns, "the program ended a series the recording does not have there");
  }
  // A recording handed on by Recorder::series has that series as its last event and its call as
  // calls, with the program still running; reaching it is a proper end, which end() does not take
  // for an early one.
  cut_reached_ = !rec_.program_ended && call == rec_.calls && next_ == events.size();
  return cut_reached_;
}

bool Replayer::over(std::uint64_t call, std::int64_t at_ns) {
  if (call <= rec_.calls) return false;
  went_apart(at_ns, "the program went on past the end of the recording");
  return true;
}

void Replayer::end(std::uint64_t call, std::int64_t at_ns, int exit_code) {
  if (stopped_) return;
  finished_ = true;
  seek_shown_ = true;  // what there is to see of the moment sought is the last picture
  if (!cut_reached_) {
    if (!rec_.program_ended || next_ < rec_.events.size() || call < rec_.calls)
      went_apart(at_ns, "the program ended before the recording did");
    else if (call != rec_.calls || exit_code != rec_.exit_code)
      went_apart(at_ns, "the program ended otherwise than in the recording");
  }
  // Pictures after the last full block have no checkpoint, so the whole hash is compared here. If
  // the count ends on a full block, there is no open block to date the difference from, and at_ns
  // is told instead.
  if (frames_ != rec_.digest.frames || hash_ != rec_.digest.hash)
    went_apart(frames_ % kCheckpointFrames == 0 ? at_ns : checked_from_ns_,
               "the last pictures differ");
  if (on_over) on_over();
}

}  // namespace platform::record
