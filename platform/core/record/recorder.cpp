// The recorder (platform/recording.h): the run's start conditions, its events
// as the core reports them, the picture digest, and the recording so far
// handed on at the end of every series.
#include <string>
#include <vector>

#include "core/record/digest.h"
#include "os/file_system.h"
#include "platform/host.h"
#include "platform/recording.h"

namespace platform::record {

namespace {

// The processor class as the game reads it: param.dat's first line, whole.
int processor_class(const std::filesystem::path& dir) {
  // Only a plain file is read here: a pipe, say, is the program's to wait on.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / "param.dat", ec)) return 0;
  // A line of one digit and its end is all that can name a class, however
  // large the file is.
  std::vector<std::uint8_t> bytes;
  if (os::read_start((dir / "param.dat").string(), 3, bytes) != 0) return 0;
  std::string line;
  for (const std::uint8_t c : bytes) {
    if (c == '\r' || c == '\n' || c == 26 || line.size() >= 2) break;
    line += static_cast<char>(c);
  }
  if (line.size() == 1 && line[0] >= '3' && line[0] <= '5') return line[0] - '0';
  return 0;
}

}  // namespace

Recorder::Recorder(std::string program, std::string build) {
  rec_.start.program = std::move(program);
  rec_.start.build = std::move(build);
  // The reader does not recompute this chain, but every later frame builds on it, so it must start
  // from the seed before the first frame arrives.
  rec_.digest.hash = kDigestSeed;
}

void Recorder::begin(const Host& host) {
  rec_.start.processor_class = processor_class(host.settings.directory);
  rec_.start.time_of_day_ns = host.settings.start_time_of_day_ns;
  rec_.start.display = host.settings.display;
}

void Recorder::event(std::uint64_t call, Kind kind, std::int64_t a, std::int64_t b) {
  rec_.events.push_back({call, kind, a, b});
}

void Recorder::frame(std::uint64_t call, std::int64_t at_ns, const KeptFrame& kept, bool refused) {
  rec_.events.push_back({call, refused ? Kind::refused : Kind::frame});
  Digest& d = rec_.digest;
  d.hash = chain(d.hash, at_ns, kept);
  // One checkpoint per full group of frames, matching the number the reader derives by dividing
  // the frame count.
  if (++d.frames % kCheckpointFrames == 0) d.checkpoints.push_back(checkpoint(d.hash));
}

void Recorder::series(std::uint64_t call, std::int64_t at_ns, int track, int laps,
                      std::vector<std::uint32_t> times) {
  rec_.events.push_back({call, Kind::series, track, laps, std::move(times)});
  if (!on_series) return;
  // A copy is closed at this moment, with the series just added as its last event; rec_ itself
  // stays open and goes on growing.
  Recording cut = rec_;
  cut.calls = call;
  cut.length_ns = at_ns;
  cut.program_ended = false;
  on_series(cut);
}

void Recorder::end(std::uint64_t call, std::int64_t at_ns, int exit_code) {
  rec_.calls = call;
  rec_.length_ns = at_ns;
  rec_.program_ended = true;
  rec_.exit_code = exit_code;
}

}  // namespace platform::record
