// The folder a replay runs in, the same on every host: the run-time files of
// the game folder and a param.dat that gives the recorded processor class,
// and nothing else. The player's own folder is never written: a replay's
// program writes its files there.
#pragma once

#include <array>
#include <string>

#include "platform/recording.h"
#include "sessions/folder.h"

namespace platform::sessions {

// The files a program reads from its folder as it runs.
inline constexpr std::array<const char*, 3> kRuntimeFiles{"egavga.bgi", "lcom.chr", "trip.chr"};

// Lays replay out for a replay of r: emptied of what it held, then given
// game's run-time files (one missing there is missing for the replay too)
// and r's param.dat. The line that says what failed, else empty.
std::string lay_out_replay(const Folder& game, Folder& replay, const record::Recording& r);

}  // namespace platform::sessions
