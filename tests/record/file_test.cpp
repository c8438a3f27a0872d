// The recording's file: what is written reads back the same, and a damaged
// file of any kind is refused with a line of its own, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record/digest.h"
#include "core/record/format.h"
#include "core/record/kinds.h"
#include "platform/recording.h"

namespace {

namespace record = platform::record;
namespace kinds = record::kinds;
using record::Kind;

// A short recording with an event of every kind.
record::Recording short_recording() {
  record::Recording r;
  r.start = {"turtles", "1.0.0", 4, 36'000'000'000'000LL, true};
  r.events = {
      {3, Kind::pointer, 100, 50},
      {3, Kind::button_down, 1},
      {5, Kind::frame},
      {9, Kind::button_up, 1},
      {9, Kind::settle},
      {12, Kind::waited, 123'456},
      {12, Kind::key, 0, 72},
      {200, Kind::late, 25'000'000},
      {201, Kind::refused},
      {300, Kind::pointer, 639, 0},
      {400, Kind::series, 1, 3, {6123}},
      {401, Kind::end, 0},
  };
  r.calls = 402;
  r.length_ns = 61'000'000'000;
  r.program_ended = true;
  r.exit_code = 0;
  r.digest = {2, 0x1234'5678'9abc'def0ULL, {}};
  return r;
}

// The bytes of a recording, with the check at their end made anew after a change.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
  bytes.erase(bytes.end() - 8, bytes.end());
  const std::uint64_t check = record::hash_bytes(record::kDigestSeed, bytes);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(check >> (8 * i)));
  return bytes;
}

// Empty when the bytes decode, otherwise the refusal's line; the tests below take an empty string
// as "accepted".
std::string error_of(const std::vector<std::uint8_t>& bytes) {
  const auto d = record::decode(bytes);
  return d.recording ? std::string() : d.error;
}

TEST(RecordingFile, ReadsBackWhatWasWritten) {
  const record::Recording r = short_recording();
  const auto bytes = record::encode(r);
  const auto d = record::decode(bytes);
  ASSERT_TRUE(d.recording) << d.error;
  EXPECT_EQ(*d.recording, r);
  EXPECT_LT(bytes.size(), 120u);
  // A run that was all moves of its clock (a suspend, a wait) but for nothing.
  record::Recording moves = r;
  moves.events[7].a = moves.length_ns - moves.events[5].a;
  EXPECT_EQ(record::decode(record::encode(moves)).recording, moves);
}

TEST(RecordingFile, CutAtAnyByteIsRefused) {
  const auto bytes = record::encode(short_recording());
  // Runs from the empty file to one byte short; the full length is left out because it is valid.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EXPECT_FALSE(error_of(cut).empty()) << "cut at " << n;
  }
}

TEST(RecordingFile, EveryFlippedByteIsRefused) {
  const auto bytes = record::encode(short_recording());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto changed = bytes;
    // XOR with a nonzero value changes the byte whatever it was. The loop also reaches the 8 bytes
    // of the check itself, and nothing is resealed.
    changed[i] ^= 0x10;
    EXPECT_FALSE(error_of(changed).empty()) << "byte " << i;
  }
}

// A recording changed before it is written, and the words its refusal has.
struct Damage {
  const char* name;
  std::function<void(record::Recording&)> change;
  const char* says;
};

TEST(RecordingFile, DamageOfEachKindIsSaid) {
  const std::vector<Damage> table{
      {"a huge count of frames", [](auto& r) { r.digest.frames = 1ULL << 40; }, "count of frames"},
      {"an event after the end request",
       [](auto& r) {
         r.events.push_back({401, Kind::key, 13, 28});
       },
       "after the end of the program"},
      {"an event past the recording's end", [](auto& r) { r.calls = 300; },
       "after the end of the recording"},
      {"a pointer outside the picture", [](auto& r) { r.events[9].a = 640; }, "pointer"},
      {"a move of the clock past the longest run",
       [](auto& r) {
         r.events[7].a = record::format::kMaxMoveNs + 1;
         r.length_ns = record::format::kMaxLengthNs;
       },
       "a move of the clock is out of range"},
      {"a length past the longest run",
       [](auto& r) { r.length_ns = record::format::kMaxLengthNs + 1; },
       "its length is out of range"},
      {"moves of the clock longer than the run",
       [](auto& r) { r.events[7].a = r.length_ns - r.events[5].a + 1; },
       "its clock moves up by more than its length"},
      {"moves of the clock that add up past the longest run",
       [](auto& r) {
         r.events[5].a = r.events[7].a = record::format::kMaxMoveNs;
         r.length_ns = record::format::kMaxLengthNs;
       },
       "its clock moves up by more than its length"},
      {"a time of day past midnight",
       [](auto& r) { r.start.time_of_day_ns = record::format::kDayNs; }, "time of day"},
      {"a processor class of 9", [](auto& r) { r.start.processor_class = 9; }, "processor class"},
      {"an exit code of 300", [](auto& r) { r.exit_code = 300; }, "exit code"},
      {"a race of over a day", [](auto& r) { r.events[10].times = {9'000'000}; }, "race time"},
      {"a digest counting other frames", [](auto& r) { r.digest.frames = 3; }, "digest"},
  };
  for (const Damage& d : table) {
    record::Recording r = short_recording();
    d.change(r);
    const std::string error = error_of(record::encode(r));
    EXPECT_NE(error.find(d.says), std::string::npos) << d.name << ": " << error;
  }
}

// A recording of the events alone, with what the reader checks them against.
record::Recording around(std::vector<record::Event> events) {
  record::Recording r;
  r.start = {"turtles", "1.0.0", 4, 0, true};
  for (const record::Event& e : events) {
    r.digest.frames += kinds::row(e.kind).role == kinds::Role::picture;
    r.program_ended = kinds::row(e.kind).role == kinds::Role::end;
  }
  r.calls = events.empty() ? 0 : events.back().call;
  // As long as its clock's moves, as a run is at least.
  for (const record::Event& e : events)
    if (kinds::row(e.kind).role == kinds::Role::clock) r.length_ns += e.a;
  r.events = std::move(events);
  return r;
}

// A field of the table and where its value goes in an event.
struct Slot {
  const char* name;
  kinds::Field kinds::Row::*field;
  void (*set)(record::Event&, std::int64_t);
  bool signed_value;  // the event can hold a value below 0
};

const Slot kSlots[] = {
    {"a", &kinds::Row::a, [](record::Event& e, std::int64_t v) { e.a = v; }, true},
    {"b", &kinds::Row::b, [](record::Event& e, std::int64_t v) { e.b = v; }, true},
    {"count", &kinds::Row::count,
     [](record::Event& e, std::int64_t v) { e.times.assign(static_cast<std::size_t>(v), 7); },
     false},
    {"time", &kinds::Row::time,
     [](record::Event& e, std::int64_t v) { e.times = {static_cast<std::uint32_t>(v)}; }, false},
};

record::Event with(Kind kind, std::uint64_t call, const Slot& slot, std::int64_t v) {
  record::Event e{call, kind};
  slot.set(e, v);
  return e;
}

TEST(RecordingFile, EveryFieldOfEveryKindKeepsItsBounds) {
  for (const kinds::Row& row : kinds::kRows) {
    for (const Slot& slot : kSlots) {
      const kinds::Field& f = row.*slot.field;
      if (f.code == kinds::Code::none) continue;
      const auto max = static_cast<std::int64_t>(f.max);
      const std::string field =
          "kind " + std::to_string(static_cast<int>(row.kind)) + ", field " + slot.name;
      // Each edge, stepped to from the other one (the end of the program comes alone).
      for (const std::int64_t v : {std::int64_t{0}, max}) {
        std::vector<record::Event> events;
        if (row.role != kinds::Role::end) events.push_back(with(row.kind, 1, slot, max - v));
        events.push_back(with(row.kind, 2, slot, v));
        const record::Recording r = around(events);
        const auto d = record::decode(record::encode(r));
        ASSERT_TRUE(d.recording) << field << " = " << v << ": " << d.error;
        EXPECT_EQ(*d.recording, r) << field << " = " << v;
      }
      // One past each edge, where the event and the field's coding can hold it
      // (a field of all 64 bits has no value out of range).
      if (f.max == ~std::uint64_t{0}) continue;
      for (const std::int64_t v : {std::int64_t{-1}, max + 1}) {
        if (v < 0 && !slot.signed_value) continue;
        if (f.code == kinds::Code::byte && (v < 0 || v > 0xff)) continue;
        const std::string error = error_of(record::encode(around({with(row.kind, 2, slot, v)})));
        EXPECT_EQ(error, std::string(f.what) + " is out of range") << field << " = " << v;
      }
    }
  }
}

TEST(RecordingFile, AKindPastTheTableIsRefused) {
  // The head of a lone event that carries nothing: the byte after the count of
  // events, where a file without events has its count.
  const record::Event lone{0, Kind::frame};
  ASSERT_EQ(kinds::row(lone.kind).a.code, kinds::Code::none);
  const auto none = record::encode(around({}));
  auto bytes = record::encode(around({lone}));
  std::size_t head = 0;
  while (bytes[head] == none[head]) ++head;
  ++head;
  ASSERT_EQ(bytes[head], static_cast<std::uint8_t>(lone.kind));
  for (std::size_t kind = kinds::kRows.size(); kind < 1u << record::format::kKindBits; ++kind) {
    bytes[head] = static_cast<std::uint8_t>(kind);
    EXPECT_EQ(error_of(resealed(bytes)), "damaged: an event is of no known kind") << kind;
  }
}

TEST(RecordingFile, ForeignOrNewerFilesAreRefusedByWhatTheyAre) {
  auto bytes = record::encode(short_recording());
  auto other = bytes;
  // Not resealed, yet the answer must be "not a recording": a foreign file is told by its start,
  // not called damaged.
  other[0] = 'P';
  EXPECT_NE(error_of(other).find("not a recording"), std::string::npos);
  auto newer = bytes;
  // Byte 4 holds the version. The message is the same with a right check and a stale one, so a
  // newer file is named as such either way.
  newer[4] = static_cast<std::uint8_t>(record::kVersion + 1);
  EXPECT_NE(error_of(resealed(newer)).find("newer version (2)"), std::string::npos);
  EXPECT_NE(error_of(newer).find("newer version"), std::string::npos);
  // A huge count of events, sealed as if it were whole.
  std::vector<std::uint8_t> huge(bytes.begin(), bytes.begin() + 24);
  EXPECT_FALSE(error_of(huge).empty());
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_NE(error_of(longer).find("bytes follow its end"), std::string::npos);
  auto sealed_wrong = bytes;
  // Only the stored check is changed here; the content before it is whole.
  sealed_wrong.back() ^= 1;
  EXPECT_NE(error_of(sealed_wrong).find("damaged"), std::string::npos);
}

}  // namespace
