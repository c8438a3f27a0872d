// The page's sessions: a recorded program's every session recorded and its
// series kept in the game folder's recordings/ by the desktop's rules (the
// last 50 and every personal best), which the page keeps in the browser's
// storage (page/recordings_store.js); the personal bests listed for the page;
// a recording played back in the page, its pictures checked against its
// digest as it goes; and a recording made into an animated GIF.
#pragma once

#include <vector>

namespace platform {
class Observer;
}
namespace platform::sessions {
struct Kept;
}

namespace platform::web {

// Runs a program in the page, watched by the observer if one is given; a
// recorded one's session is recorded and kept.
int play(const char* name, bool recorded, void (*main)(), Observer* observer = nullptr);

// A program the page can replay: its name and its main.
struct Replayable {
  const char* name;
  void (*main)();
};

// Whether the recording in file (a file of the module's folders) can be
// played; when not, the page is told why in one line, naming it label.
bool check(const char* label, const char* file, const Replayable* programs, int count);

// Plays the recording in file with the program it is a recording of, in
// folder, which holds the game folder's files but its param.dat: that one is
// written for the recording. Returns its exit code, or -1 when it cannot be
// played (the page is told why in one line).
int replay(const char* label, const char* file, const char* folder, const Replayable* programs,
           int count, Observer* observer = nullptr);

// Replays the recording in file, as replay() does but at full speed and with
// no picture in the page, into a clip: its images go to the page's encoder as
// they come. Returns the program's exit code once the clip is whole, or -1
// when none is made (the page is told why in one line, unless its stop ended
// it).
int clip(const char* label, const char* file, const char* folder, const Replayable* programs,
         int count);

// The personal bests among the kept recordings.
std::vector<sessions::Kept> bests();

}  // namespace platform::web
