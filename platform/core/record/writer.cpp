// The recording's file, written (format in record/format.h, the events' fields
// in record/kinds.h, and the README): a header of start conditions, the events
// packed as small varints, the end, the picture digest and a check of every
// byte before it.
#include "core/record/digest.h"
#include "core/record/format.h"
#include "core/record/kinds.h"
#include "platform/recording.h"

namespace platform::record {

namespace {

// Bytes gather in one growing buffer, which encode fills strictly in file order. For each event,
// payload looks up the row of its kind, and the code in that row decides how field writes each
// value. The steps carry the last values from one event to the next, so events must be encoded in
// recorded order.
class Out {
 public:
  void byte(std::uint8_t b) { bytes.push_back(b); }
  // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<std::uint8_t>(v));
  }
  // The sign moves to the lowest bit, so small negatives stay short: -1 becomes 1, 1 becomes 2.
  void zigzag(std::int64_t v) {
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void text(const std::string& s) {
    varint(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void fixed(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes;
};

// A field as the file writes it; a step is written from `from`.
void field(Out& out, const kinds::Field& f, std::int64_t v, std::int64_t from = 0) {
  switch (f.code) {
    case kinds::Code::none:
      break;
    case kinds::Code::byte:
      out.byte(static_cast<std::uint8_t>(v));
      break;
    case kinds::Code::varint:
      out.varint(static_cast<std::uint64_t>(v));
      break;
    case kinds::Code::step:
      out.zigzag(v - from);
      break;
  }
}

void payload(Out& out, const Event& e, kinds::Steps& steps) {
  const kinds::Row& row = kinds::row(e.kind);
  const kinds::Field* fields[] = {&row.a, &row.b};
  const std::int64_t values[] = {e.a, e.b};
  for (std::size_t i = 0; i < 2; ++i) {
    // A reference, so that storing below moves the base for this kind's next event: 100 then 103
    // writes a step of 3.
    std::int64_t& at = steps(e.kind, i);
    field(out, *fields[i], values[i], at);
    if (fields[i]->code == kinds::Code::step) at = values[i];
  }
  if (row.count.code == kinds::Code::none) return;
  field(out, row.count, static_cast<std::int64_t>(e.times.size()));
  for (const std::uint32_t t : e.times) field(out, row.time, t);
}

}  // namespace

std::vector<std::uint8_t> encode(const Recording& r) {
  Out out;
  out.bytes.assign(format::kMagic.begin(), format::kMagic.end());
  out.varint(kVersion);
  out.text(r.start.program);
  out.text(r.start.build);
  out.byte(static_cast<std::uint8_t>(r.start.processor_class));
  out.byte(r.start.display ? 1 : 0);
  out.varint(static_cast<std::uint64_t>(r.start.time_of_day_ns));

  out.varint(r.events.size());
  std::uint64_t call = 0;
  kinds::Steps steps;
  for (const Event& e : r.events) {
    // The kind takes the low bits and must fit them; calls must not decrease, or the unsigned
    // difference wraps.
    out.varint((e.call - call) << format::kKindBits | static_cast<std::uint64_t>(e.kind));
    call = e.call;
    payload(out, e, steps);
  }

  out.varint(r.calls);
  out.varint(static_cast<std::uint64_t>(r.length_ns));
  // Zero means the program had not ended, so exit code 0 is written as 1.
  out.varint(r.program_ended ? static_cast<std::uint64_t>(r.exit_code) + 1 : 0);
  out.varint(r.digest.frames);
  for (const std::uint32_t c : r.digest.checkpoints) out.fixed(c, 4);
  out.fixed(r.digest.hash, 8);
  out.fixed(hash_bytes(kDigestSeed, out.bytes), 8);
  // A member is not moved implicitly on return; without this the buffer would be copied.
  return std::move(out.bytes);
}

}  // namespace platform::record
