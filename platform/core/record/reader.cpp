// The recording's file, read (format in record/format.h, the events' fields
// and their bounds in record/kinds.h, and the README). Every count, value and
// time is checked against its limits and against what the file still holds
// before it is used; what is wrong is said in a few words.
#include <string>

#include "core/record/digest.h"
#include "core/record/format.h"
#include "core/record/kinds.h"
#include "platform/recording.h"

namespace platform::record {

namespace {

// Thrown inside the reader only: what is wrong with the file.
struct Bad {
  std::string what;
};

// A cursor over bytes it does not own. Every read goes through byte(), so running out of data
// throws Bad instead of reading past the end.
class In {
 public:
  explicit In(std::span<const std::uint8_t> b) : bytes_(b) {}
  std::size_t left() const { return bytes_.size() - pos_; }
  std::size_t pos() const { return pos_; }
  std::uint8_t byte() {
    if (pos_ == bytes_.size()) throw Bad{"cut short"};
    return bytes_[pos_++];
  }
  // Seven bits a byte, lowest first, the top bit meaning that more follow: 0xAC 0x02 gives 44 + (2
  // << 7) = 300.
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      // The tenth byte has room for bit 63 alone. Refusing anything above 1 also refuses a
      // continuation bit, so the loop ends here at the latest and the shift stays below 64.
      if (shift == 63 && b > 1) throw Bad{"damaged: a number in it is too large"};
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
  }
  // A number up to a limit; what names it in the complaint.
  std::uint64_t upto(std::uint64_t limit, const char* what) {
    const std::uint64_t v = varint();
    if (v > limit) throw Bad{std::string(what) + " is out of range"};
    return v;
  }
  std::int64_t zigzag() {
    const std::uint64_t v = varint();
    // The lowest bit carries the sign, which keeps small negative numbers short: 0, 1, 2, 3 decode
    // to 0, -1, 1, -2.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  std::string text(std::size_t limit, const char* what) {
    const std::uint64_t n = varint();
    if (n > limit) throw Bad{std::string(what) + " is too long"};
    std::string s;
    for (std::uint64_t i = 0; i < n; ++i) {
      const char c = static_cast<char>(byte());
      // Bytes from 0x80 up fail either way: where char is signed they are negative and fall below
      // 0x20, elsewhere they exceed 0x7e.
      if (c < 0x20 || c > 0x7e) throw Bad{std::string(what) + " is not plain text"};
      s += c;
    }
    return s;
  }
  std::uint64_t fixed(int size) {
    std::uint64_t v = 0;
    // Assembled lowest byte first by shifting, so the result does not depend on the byte order of
    // the machine that reads it.
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A field's value, within its bounds; a step is taken from `from`.
std::int64_t field(In& in, const kinds::Field& f, std::int64_t from = 0) {
  std::uint64_t v = 0;
  switch (f.code) {
    case kinds::Code::none:
      return 0;
    case kinds::Code::byte:
      v = in.byte();
      break;
    case kinds::Code::varint:
      v = in.varint();
      break;
    case kinds::Code::step:
      // Unsigned, so that a step out of range on either side lands past max.
      v = static_cast<std::uint64_t>(from) + static_cast<std::uint64_t>(in.zigzag());
      break;
  }
  if (v > f.max) throw Bad{std::string(f.what) + " is out of range"};
  return static_cast<std::int64_t>(v);
}

void payload(In& in, Event& e, kinds::Steps& steps) {
  const kinds::Row& row = kinds::row(e.kind);
  const kinds::Field* fields[] = {&row.a, &row.b};
  std::int64_t* values[] = {&e.a, &e.b};
  for (std::size_t i = 0; i < 2; ++i) {
    std::int64_t& at = steps(e.kind, i);
    *values[i] = field(in, *fields[i], at);
    if (fields[i]->code == kinds::Code::step) at = *values[i];
  }
  if (row.count.code == kinds::Code::none) return;
  const std::int64_t n = field(in, row.count);
  for (std::int64_t i = 0; i < n; ++i)
    e.times.push_back(static_cast<std::uint32_t>(field(in, row.time)));
}

Recording read(In& in) {
  for (const std::uint8_t m : format::kMagic)
    if (in.byte() != m) throw Bad{"not a recording of this game"};
  const std::uint64_t version = in.varint();
  if (version > kVersion)
    throw Bad{"a recording of a newer version (" + std::to_string(version) +
              ") than this build reads (" + std::to_string(kVersion) + ")"};
  if (version == 0) throw Bad{"damaged: its version is 0"};
  Recording r;
  r.start.program = in.text(format::kMaxName, "the program's name");
  r.start.build = in.text(format::kMaxBuild, "the build's name");
  r.start.processor_class = in.byte();
  if (r.start.processor_class != 0 && (r.start.processor_class < 3 || r.start.processor_class > 5))
    throw Bad{"the processor class is out of range"};
  const std::uint8_t display = in.byte();
  if (display > 1) throw Bad{"the display's flag is out of range"};
  r.start.display = display == 1;
  r.start.time_of_day_ns =
      static_cast<std::int64_t>(in.upto(format::kDayNs - 1, "the time of day at the start"));

  // Every event takes a byte at least: a count larger than the file is false.
  const std::uint64_t count = in.varint();
  if (count > in.left()) throw Bad{"damaged: its count of events is more than the file holds"};
  r.events.reserve(static_cast<std::size_t>(count));  // bounded by the file above
  std::uint64_t call = 0;
  kinds::Steps steps;
  bool ended = false;
  std::int64_t moved = 0;  // the clock's moves so far: each within the length
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t head = in.varint();
    Event e;
    const std::uint64_t kind = head & ((1u << format::kKindBits) - 1);
    if (kind >= kinds::kRows.size()) throw Bad{"damaged: an event is of no known kind"};
    const std::uint64_t delta = head >> format::kKindBits;
    if (delta > format::kMaxCalls - call) throw Bad{"an event's moment is out of range"};
    if (ended) throw Bad{"an event comes after the end of the program"};
    call += delta;
    e.call = call;
    e.kind = static_cast<Kind>(kind);
    payload(in, e, steps);
    if (kinds::row(e.kind).role == kinds::Role::clock && (moved += e.a) > format::kMaxLengthNs)
      throw Bad{"its clock moves up by more than its length"};
    ended = kinds::row(e.kind).role == kinds::Role::end;
    r.events.push_back(std::move(e));
  }

  r.calls = in.upto(format::kMaxCalls, "the count of calls");
  if (r.calls < call) throw Bad{"an event comes after the end of the recording"};
  r.length_ns = static_cast<std::int64_t>(in.upto(format::kMaxLengthNs, "its length"));
  if (moved > r.length_ns) throw Bad{"its clock moves up by more than its length"};
  const std::uint64_t ending = in.upto(format::kMaxExitCode + 1, "its exit code");
  r.program_ended = ending != 0;
  r.exit_code = r.program_ended ? static_cast<int>(ending - 1) : 0;
  if (ended && !r.program_ended) throw Bad{"damaged: it ends the program but says it goes on"};

  r.digest.frames = in.varint();
  const std::uint64_t checkpoints = r.digest.frames / kCheckpointFrames;
  if (checkpoints > in.left() / 4)
    throw Bad{"damaged: its count of frames is more than the file holds"};
  r.digest.checkpoints.reserve(static_cast<std::size_t>(checkpoints));  // bounded above
  for (std::uint64_t i = 0; i < checkpoints; ++i)
    r.digest.checkpoints.push_back(static_cast<std::uint32_t>(in.fixed(4)));
  r.digest.hash = in.fixed(8);
  std::uint64_t frames = 0;
  for (const Event& e : r.events) frames += kinds::row(e.kind).role == kinds::Role::picture;
  if (frames != r.digest.frames) throw Bad{"damaged: its digest does not count its frames"};
  return r;
}

// The whole file read: the recording, then its check.
struct Reading {
  std::span<const std::uint8_t> bytes;
  Recording recording{};
};

void read_whole(void* context) {
  Reading& x = *static_cast<Reading*>(context);
  In in(x.bytes);
  x.recording = read(in);
  // Taken before the check is read, so that the hash covers everything up to the check but not the
  // check itself.
  const std::size_t body = in.pos();
  const std::uint64_t check = in.fixed(8);
  if (in.left() != 0) throw Bad{"damaged: bytes follow its end"};
  if (check != hash_bytes(kDigestSeed, x.bytes.first(body)))
    throw Bad{"damaged: its check does not match its bytes"};
}

extern "C" {
// Runs body: 0, or 1 with what it found wrong. The one place that catches
// what the reader throws: the browser build allows catching in named functions
// alone (platform/web/CMakeLists.txt), by this name.
int platform_catch_bad(void (*body)(void*), void* context, std::string* what) {
  try {
    body(context);
  } catch (const Bad& bad) {
    *what = bad.what;
    return 1;
  }
  return 0;
}
}

}  // namespace

Decoded decode(std::span<const std::uint8_t> bytes) {
  Reading x{bytes};
  std::string what;
  // On failure the partly filled recording is dropped and only the complaint is returned.
  if (platform_catch_bad(read_whole, &x, &what) != 0) return {std::nullopt, what};
  return {std::move(x.recording), {}};
}

}  // namespace platform::record
