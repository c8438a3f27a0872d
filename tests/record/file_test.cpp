// The recording's file: what is written reads back the same, and a damaged
// file of any kind is refused with a line of its own, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record/digest.h"
#include "core/record/format.h"
#include "platform/recording.h"

namespace {

namespace record = platform::record;
using record::Kind;

// A short recording with an event of every kind.
record::Recording short_recording() {
  record::Recording r;
  // 36'000'000'000'000 ns are 36,000 s, a time of day of 10:00.
  r.start = {"turtles", "1.0.0", 4, 36'000'000'000'000LL, true};
  // The first number of an event never falls from one to the next, though neighbours may share it.
  // DamageOfEachKindIsSaid changes events 7 (late), 9 (the second pointer) and 10 (series) by
  // index, so a new event put before them shifts those.
  r.events = {
      {3, Kind::pointer, 100, 50},   {3, Kind::button_down, 1},      {5, Kind::frame},
      {9, Kind::button_up, 1},       {9, Kind::settle},              {12, Kind::waited, 123'456},
      {12, Kind::key, 0, 72},        {200, Kind::late, 25'000'000},  {201, Kind::refused},
      {300, Kind::pointer, 639, 0},  {400, Kind::series, 1, 3, {6123}},
      {401, Kind::end, 0},
  };
  // One more than the 401 of the last event; lowering it to 300 leaves events beyond the end,
  // which is refused.
  r.calls = 402;
  r.length_ns = 61'000'000'000;
  r.program_ended = true;
  r.exit_code = 0;
  r.digest = {2, 0x1234'5678'9abc'def0ULL, {}};
  return r;
}

// The bytes of a recording, with the check at their end made anew after a change.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
  // Drops the old check, the last 8 bytes. The input must have at least that many, or the
  // subtraction wraps round.
  bytes.resize(bytes.size() - 8);
  const std::uint64_t check = record::hash_bytes(record::kDigestSeed, bytes);
  // Lowest byte first: a check of 0x0102030405060708 is appended as 08, 07 and so on down to 01.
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
  // Has to stop the test here, since the next line dereferences the recording.
  ASSERT_TRUE(d.recording) << d.error;
  EXPECT_EQ(*d.recording, r);
  // Holds the format to its compactness: twelve events, the start and the digest in under 120
  // bytes.
  EXPECT_LT(bytes.size(), 120u);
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

// The change is made before encoding, so the check at the end fits the changed values and the
// refusal has to come from looking at the values themselves. A race time of 9'000'000 hundredths
// is 90,000 s, over the 86,400 s of a day.
TEST(RecordingFile, DamageOfEachKindIsSaid) {
  const std::vector<Damage> table{
      {"a huge count of frames", [](auto& r) { r.digest.frames = 1ULL << 40; }, "count of frames"},
      {"an event after the end request",
       [](auto& r) { r.events.push_back({401, Kind::key, 13, 28}); },
       "after the end of the program"},
      {"an event past the recording's end", [](auto& r) { r.calls = 300; },
       "after the end of the recording"},
      {"a pointer outside the picture", [](auto& r) { r.events[9].a = 640; }, "pointer"},
      {"a move of the clock of a year",
       [](auto& r) { r.events[7].a = 365 * record::format::kDayNs; }, "move of the clock"},
      {"a time of day past midnight",
       [](auto& r) { r.start.time_of_day_ns = record::format::kDayNs; }, "time of day"},
      {"a processor class of 9", [](auto& r) { r.start.processor_class = 9; }, "processor class"},
      {"an exit code of 300", [](auto& r) { r.exit_code = 300; }, "exit code"},
      {"a race of over a day", [](auto& r) { r.events[10].times = {9'000'000}; }, "race time"},
      {"a digest counting other frames", [](auto& r) { r.digest.frames = 3; }, "digest"},
  };
  for (const Damage& d : table) {
    // Made anew for each row, so that one damage does not carry over into the next.
    record::Recording r = short_recording();
    d.change(r);
    const std::string error = error_of(record::encode(r));
    EXPECT_NE(error.find(d.says), std::string::npos) << d.name << ": " << error;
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
