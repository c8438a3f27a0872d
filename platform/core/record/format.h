// The file format of recordings, shared by its writer and its reader: the
// magic, the limits a file must keep, and how an event's head packs its call
// and kind. The layout is described in the README ("The recording's file").
#pragma once

#include <array>
#include <cstdint>

#include "platform/recording.h"

namespace platform::record::format {

inline constexpr std::array<std::uint8_t, 4> kMagic{'T', 'R', 'T', 'L'};
// An event's head: the calls since the previous event, shifted, and its kind.
inline constexpr int kKindBits = 4;

inline constexpr std::size_t kMaxName = 32;   // program
inline constexpr std::size_t kMaxBuild = 64;  // build
inline constexpr std::int64_t kDayNs = 86'400'000'000'000LL;
inline constexpr std::uint64_t kMaxCalls = 1ULL << 50;
// A recording's emulated length, and one move of its clock: a move may be as
// long as the run (platform/recording.h says why that is ten years).
inline constexpr std::int64_t kMaxLengthNs = record::kMaxLengthNs;
inline constexpr std::int64_t kMaxMoveNs = kMaxLengthNs;
inline constexpr int kMaxExitCode = 255;
inline constexpr std::size_t kMaxPlayers = 16;
inline constexpr std::uint32_t kMaxTimeCs = 8'640'000;  // a day, in hundredths
inline constexpr int kStartX = 320, kStartY = 240;      // the pointer at the start
inline constexpr std::int64_t kWidth = 640, kHeight = 480;

}  // namespace platform::record::format
