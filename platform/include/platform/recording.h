// A session's recording: everything from outside that a run of a program saw
// (the host's input and every decision that real time made), its start
// conditions, and a digest of every picture presented, so that the same run
// can be played again exactly, on any host, and checked as it goes. The file
// format (record/writer.cpp, record/reader.cpp, record/kinds.h) is described
// in the README.
//
// Moments are counted in the program's service calls: an event belongs to the
// call during whose charge it happened, and in that call to the place it took
// in the call's events. Emulated time follows from the calls' costs and the
// recorded moves of the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {
class Host;
class KeptFrame;
struct Race;
}  // namespace platform

namespace platform::record {

inline constexpr std::uint32_t kVersion = 1;
// One checkpoint of the picture digest is kept for every so many frames.
inline constexpr std::uint64_t kCheckpointFrames = 16;
// The longest a recording's run may last, and one move of its clock. A recording is one
// run of the program, and a run lasts as long as its machine keeps it: a game
// left waiting at its menu goes on for as long as the PC stays on (its waits
// are written a second at a time, so its file grows by a few bytes a second),
// and one suspended and resumed moves its clock up once by the whole suspend,
// which may be nearly as long as the run. Ten years is longer than a machine
// stays up or suspended with a program in it, so every real run is readable,
// and any sum of a file's times stays far inside a 64-bit count of nanoseconds
// (292 years). A long move costs its replay nothing: the replay's clock
// sleeps through it in one wake-up, and the headless host's jumps.
inline constexpr std::int64_t kMaxLengthNs = 3653 * 86'400'000'000'000LL;
// The longest a replay shows a wait for input: the program still sees the
// whole wait (its emulated time is the recorded one), the player only this.
inline constexpr std::int64_t kLongestShownWaitNs = 2'000'000'000;

// Each kind has its row, in this order, in core/record/kinds.h: its fields,
// how the file writes them, and what it is to a replay.
enum class Kind : std::uint8_t {
  key,          // a: character, b: scan code
  pointer,      // a, b: where the pointer went (in 0..639, 0..479)
  button_down,  // a: button bits
  button_up,    // a: button bits
  settle,       // a release held back for the program applied at a look
  late,         // the host ran late: the clock moved up by a nanoseconds
  waited,       // a wait for input ended: the clock moved up by a nanoseconds (0 or more)
  frame,        // a picture was composed and presented
  refused,      // a picture was composed; the host took none then
  end,          // the host ended the program: a is the exit code
  series,       // the program ended a series: a track, b laps, times in hundredths
  ghost,        // a race began with a ghost: a its recording's digest (0: this run), b its race
};

struct Event {
  std::uint64_t call = 0;
  Kind kind = Kind::key;
  std::int64_t a = 0, b = 0;
  std::vector<std::uint32_t> times{};
  friend bool operator==(const Event&, const Event&) = default;
};

struct Start {
  std::string program;              // the program's name, as its executable is called
  std::string build;                // the build that made the recording
  int processor_class = 0;          // param.dat's first line: 3, 4 or 5; 0 for anything else
  std::int64_t time_of_day_ns = 0;  // the time of day at the start, since midnight
  bool display = true;              // a display, and with it a mouse
  friend bool operator==(const Start&, const Start&) = default;
};

// The digest of the pictures: a hash chained over every frame composed (its
// emulated time, its changed rectangles and their pixels), with a checkpoint
// of it after every kCheckpointFrames frames.
struct Digest {
  std::uint64_t frames = 0;
  std::uint64_t hash = 0;
  std::vector<std::uint32_t> checkpoints{};
  friend bool operator==(const Digest&, const Digest&) = default;
};

struct Recording {
  Start start;
  std::vector<Event> events;
  std::uint64_t calls = 0;     // the program's calls when the recording ends
  std::int64_t length_ns = 0;  // emulated time from the start to the end
  // How the recording ends: with the program (and its exit code), or cut
  // where the program went on (a series' end, kept while playing on).
  bool program_ended = false;
  int exit_code = 0;
  Digest digest;
  friend bool operator==(const Recording&, const Recording&) = default;
};

// The bytes of a recording's file.
std::vector<std::uint8_t> encode(const Recording& r);
// Reads a recording's file; on failure says what is wrong, in a few words.
struct Decoded {
  std::optional<Recording> recording;
  std::string error;
};
Decoded decode(std::span<const std::uint8_t> bytes);

// A series as the program reported it.
struct Series {
  int track = 0, laps = 0;
  std::vector<std::uint32_t> times;  // each race's time, in hundredths of a second
  std::int64_t at_ns = 0;            // emulated time from the start, where replayed
};
// The series in a recording, in order.
std::vector<Series> series_of(const Recording& r);
// A wait for input is recorded as a run of waited events, one for each of the
// host's bounded sleeps: the whole wait that starts with event i (none, 0, when
// it is not a waited one), and the index after the wait's last event.
struct Wait {
  std::int64_t ns = 0;
  std::size_t end = 0;
};
Wait wait_from(const Recording& r, std::size_t i);
// How long a replay of it lasts: its length, its long waits for input
// shortened; a little less in fact, by the program's own time within the
// waits, which the file does not say.
std::int64_t shown_length(const Recording& r);

// Records a run: given to the run (Run::recorder). The start
// conditions are read when the run begins.
class Recorder {
 public:
  Recorder(std::string program, std::string build);
  // Called at the end of every series with the recording so far, cut there.
  std::function<void(const Recording&)> on_series;
  // The recording of the run so far (all of it once the run has ended).
  const Recording& recording() const { return rec_; }

  // From the core, as the run goes.
  void begin(const Host& host);
  void event(std::uint64_t call, Kind kind, std::int64_t a = 0, std::int64_t b = 0);
  void frame(std::uint64_t call, std::int64_t at_ns, const KeptFrame& kept, bool refused);
  void series(std::uint64_t call, std::int64_t at_ns, int track, int laps,
              std::vector<std::uint32_t> times);
  void end(std::uint64_t call, std::int64_t at_ns, int exit_code);

 private:
  Recording rec_;
};

// Plays a recording back: given to the run (Run::replayer), in
// place of the host's input, which then only ends the replay (Esc, or the
// host's end request). Every picture is checked against the digest as it is
// composed, and the first place where the run goes apart from the recording
// is said once, in one line.
class Replayer {
 public:
  explicit Replayer(const Recording& r);
  // Called once, with the line, when the replay first goes apart.
  std::function<void(const std::string&)> on_desync;
  // Called where a wait for input longer than kLongestShownWaitNs begins,
  // which is shown shortened: its emulated moment, and how much is skipped.
  std::function<void(std::int64_t at_ns, std::int64_t skipped_ns)> on_skip;

  // The series the replayed program reported.
  const std::vector<Series>& series() const { return series_; }
  // Whether the pictures matched the digest all through, and the run kept
  // to the recording to its end.
  bool matched() const { return !desync_ && finished_; }
  bool stopped() const { return stopped_; }
  // Whether it reached the recording's end (and has not started again since).
  bool at_end() const { return finished_; }
  const std::optional<std::string>& desync() const { return desync_; }

  // From the core, as the run goes. The next event of the call, if any is
  // due; up_to_wait: only those before the end of a wait for input (and it).
  const Event* next(std::uint64_t call, std::int64_t at_ns, bool up_to_wait);
  void frame(std::int64_t at_ns, const KeptFrame& kept);
  // The event last handed out, a waited one at at_ns: how long of its move
  // of the clock the host shows.
  std::int64_t shown_wait(std::int64_t at_ns);
  // Within a long wait, past what of it is shown: the calls between its
  // events are not shown either.
  bool skipping() const { return wait_shortened_ && wait_shown_ns_ == 0 && next_ < wait_end_; }

  // Steering, by the player (the replay's keys) or whoever plays it: a pause,
  // the speed in quarters of real time (from 1/4x to 8x), and a moment to
  // seek to, which the replay reaches at full speed showing nothing on the
  // way, to go on in real time from there. The moment is reached with the
  // first picture composed at or after it, so that a replay paused there
  // shows what was drawn by then.
  static constexpr int kSlowest = 1, kNormal = 4, kFastest = 32;
  bool paused() const { return paused_; }
  void pause(bool on);
  int quarters() const { return quarters_; }
  void speed(int quarters);
  void seek_to(std::int64_t at_ns) {
    seek_to_ns_ = at_ns;
    seek_shown_ = false;
  }
  std::int64_t sought() const { return seek_to_ns_; }
  bool seeking(std::int64_t at_ns) const { return at_ns < seek_to_ns_ || !seek_shown_; }
  // The moments a replay jumps to, its races found before it opens
  // (sessions/moments.h): each race's get-ready screen, and each lap's
  // beginning (its race's start and every lap line).
  void mark(const std::vector<Race>& races);
  enum class Jump { next_race, previous_race, next_lap, start };
  // A jump from the moment at_ns (or from the moment sought, while it is on
  // its way there): it seeks the moment jumped to, false when there is none.
  // The previous race is the one before the race shown, or in the first race
  // its own get-ready screen again. A moment behind at_ns is sought by
  // starting the run again from the beginning, so nothing drifts: rewinding()
  // says so until rewind() readies the replay for the new run.
  bool jump(Jump to, std::int64_t at_ns);
  bool rewinding() const { return rewinding_; }
  // The replay from the recording's beginning again, its steering and the
  // moment sought kept, and a line already said about going apart.
  void rewind();
  // The replay's own keys, in place of the player's input to the program:
  // Space pauses and goes on, - and + (or [ and ]) halve and double the
  // speed, Page Down and Page Up jump to the next and the previous race, L to
  // the next lap, Home to the start. Whether the key was one of them.
  bool steer(std::uint8_t character, std::uint8_t scan, std::int64_t at_ns);
  // Called after each change of the steering.
  std::function<void()> on_steer;
  // Called at each of the host's looks at its input, with the replay's time:
  // emulated time since the start, less the waits for input it skipped.
  std::function<void(std::int64_t replay_ns)> on_look;
  // The program reported a series; true when the recording ends with it.
  bool series(std::uint64_t call, std::int64_t at_ns, int track, int laps,
              const std::vector<std::uint32_t>& times);
  // Whether the recording is over at this call (cut there, or ended before).
  bool over(std::uint64_t call, std::int64_t at_ns);
  // The player ended the replay: before the recording's end, stopped().
  void stop() { stopped_ = !finished_; }
  // The program has ended.
  void end(std::uint64_t call, std::int64_t at_ns, int exit_code);
  // Called where the replay reached the recording's end, its result known
  // (matched(), series()); the last picture is still shown.
  std::function<void()> on_over;

 private:
  void went_apart(std::int64_t at_ns, const std::string& what);

  const Recording& rec_;
  std::size_t next_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t hash_ = 0;
  std::int64_t checked_from_ns_ = 0;  // the first frame since the last checkpoint
  std::vector<Series> series_;
  std::size_t wait_end_ = 0;        // after the last event of the current wait for input
  std::int64_t wait_shown_ns_ = 0;  // what is left to show of it
  bool wait_shortened_ = false;
  bool paused_ = false;
  int quarters_ = kNormal;
  std::int64_t seek_to_ns_ = 0;
  bool seek_shown_ = true;  // a picture was composed at or after the moment sought
  bool rewinding_ = false;
  std::vector<std::int64_t> races_ns_, laps_ns_;  // mark()
  std::optional<std::string> desync_;
  bool finished_ = false;
  bool cut_reached_ = false;  // the recording's cut, at the end of a series
  bool stopped_ = false;
};

// Seconds with two decimals, as the desync lines and the tables say times.
std::string seconds(std::int64_t ns);

}  // namespace platform::record
