// The kinds of a recording's events, one row each, in the order of
// record::Kind: which fields an event of the kind carries, how the file writes
// each and the bounds its reader keeps, and what the event is to a replay. The
// writer, the reader and the replay clock go by this table alone; a new kind is
// its enumerator, its row and the README's line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/record/format.h"
#include "platform/recording.h"

namespace platform::record::kinds {

// How the file writes a field.
enum class Code : std::uint8_t {
  none,    // the kind has no such field
  byte,    // one byte
  varint,  // an unsigned varint
  step,    // a zigzag varint: the change from the field of the kind's previous event
};

// A field: how it is written and the most it may be; none is below 0.
struct Field {
  Code code = Code::none;
  std::uint64_t max = 0;
  const char* what = "";   // what the reader's complaint of a value past max calls it
  std::int64_t start = 0;  // a step's: where the kind's first event steps from
};

// What an event is to a replay.
enum class Role : std::uint8_t {
  input,    // the host's input, handed to the machine as the host handed it
  clock,    // the clock moved up by a nanoseconds
  picture,  // a picture composed: the digest counts it
  end,      // the host ended the program, with exit code a
  report,   // the program's own report, checked when it makes it, never handed out
  note,     // a note for whoever reads the file: nothing to the run
};

struct Row {
  Kind kind;
  Role role;
  Field a{}, b{};
  // The times: their count, then each time.
  Field count{}, time{};
};

inline constexpr Field kMove{Code::varint, format::kMaxMoveNs, "a move of the clock"};
inline constexpr Field kButtons{Code::byte, 7, "a button"};  // bits: 1 left, 2 right, 4 middle

inline constexpr std::array kRows{
    Row{.kind = Kind::key,
        .role = Role::input,
        .a = {Code::byte, 0xff, "a character"},
        .b = {Code::byte, 0xff, "a scan code"}},
    Row{.kind = Kind::pointer,
        .role = Role::input,
        .a = {Code::step, format::kWidth - 1, "a pointer position", format::kStartX},
        .b = {Code::step, format::kHeight - 1, "a pointer position", format::kStartY}},
    Row{.kind = Kind::button_down, .role = Role::input, .a = kButtons},
    Row{.kind = Kind::button_up, .role = Role::input, .a = kButtons},
    Row{.kind = Kind::settle, .role = Role::input},
    Row{.kind = Kind::late, .role = Role::clock, .a = kMove},
    Row{.kind = Kind::waited, .role = Role::clock, .a = kMove},
    Row{.kind = Kind::frame, .role = Role::picture},
    Row{.kind = Kind::refused, .role = Role::picture},
    Row{.kind = Kind::end,
        .role = Role::end,
        .a = {Code::varint, format::kMaxExitCode, "an exit code"}},
    Row{.kind = Kind::series,
        .role = Role::report,
        .a = {Code::varint, 255, "a track"},
        .b = {Code::varint, 255, "a number of laps"},
        .count = {Code::varint, format::kMaxPlayers, "a number of players"},
        .time = {Code::varint, format::kMaxTimeCs, "a race time"}},
    Row{.kind = Kind::ghost,
        .role = Role::note,
        .a = {Code::varint, ~std::uint64_t{0}, "a digest"},
        .b = {Code::varint, 1u << 16, "a race"}},
};

constexpr const Row& row(Kind k) { return kRows[static_cast<std::size_t>(k)]; }

constexpr bool in_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].kind != static_cast<Kind>(i)) return false;
  return true;
}
static_assert(in_order(), "one row a kind, in the order of Kind");
static_assert(kRows.size() <= 1u << format::kKindBits, "an event's head has room for the kinds");

// Where the step fields stand as the events go, each kind's a and b apart.
class Steps {
 public:
  constexpr Steps() {
    for (std::size_t k = 0; k < kRows.size(); ++k) at_[k] = {kRows[k].a.start, kRows[k].b.start};
  }
  std::int64_t& operator()(Kind k, std::size_t field) {
    return at_[static_cast<std::size_t>(k)][field];
  }

 private:
  std::array<std::array<std::int64_t, 2>, kRows.size()> at_{};
};

}  // namespace platform::record::kinds
