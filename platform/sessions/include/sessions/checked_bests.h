// The personal bests checked again by a new build. A best is a recording: the
// build that made it reproduces it by its making, and a later build, whose
// game or platform may have changed, plays it again once, the first time it
// starts, to say whether it still reproduces. One that does not stays kept and
// listed, marked with the build that made it; it is never dropped for it.
//
// What was found is kept beside the recordings, in kFile: the build that
// checked, then a line for each best it checked. A file of another build, or
// none, or one that cannot be read, means the bests are to be checked again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sessions/folder.h"
#include "sessions/keeper.h"

namespace platform::sessions {

inline constexpr const char* kCheckedFile = "bests-checked.txt";

enum class BestState {
  unchecked,   // not played again by this build yet
  reproduces,  // made by this build, or played again by it to the same pictures
  differs,     // played again by this build, it went apart from its recording
};

struct CheckedBest {
  Kept best;
  BestState state = BestState::unchecked;
};

// The bests of recordings as this build finds them.
std::vector<CheckedBest> checked_bests(const Folder& recordings, const std::string& build);

// Whether this build still has bests of other builds to play again.
bool bests_to_check(const Folder& recordings, const std::string& build);

// Plays every best of another build again with reproduces (true when its replay
// matched), and keeps what was found; on failure to keep it, the warning line
// (else empty): the bests are then checked again at the next start.
std::string check_bests(Folder& recordings, const std::string& build,
                        const std::function<bool(const std::string& name)>& reproduces);

// The state in a few words, for a list of bests.
std::string state_words(const CheckedBest& b);

}  // namespace platform::sessions
