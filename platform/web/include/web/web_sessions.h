// The page's sessions, by the rules every host keeps (platform/sessions): a
// recorded program's every session recorded and its series kept in the game
// folder's recordings/ (the last 50 and every personal best), which the page
// keeps in the browser's storage (page/recordings_store.js); the personal
// bests listed for the page; a recording played back in the page, its
// pictures checked against its digest as it goes; and the names of the page's screenshots
// (web_screenshot_name).
#pragma once

#include <vector>

#include "web/replayable.h"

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

// Whether the recording in file (a file of the module's folders) can be
// played; when not, the page is told why in one line, naming it label.
bool check(const char* label, const char* file, const Replayable* programs, int count);

// Plays the recording in file with the program it is a recording of, in
// folder, laid out for it as every host lays out a replay's folder
// (sessions/replay_folder.h), from its first race's get-ready screen or from
// its beginning. The page is told its line as it goes (its time, length and
// speed), and its result at its end, where it keeps its last picture until
// Esc or the page's stop. Returns its exit code, or -1 when it cannot be
// played (the page is told why in one line).
int replay(const char* label, const char* file, const char* folder, bool from_start,
           const Replayable* programs, int count, Observer* observer = nullptr);

// The personal bests among the kept recordings.
std::vector<sessions::Kept> bests();

// The page's screenshots are named after this (the running program's window
// class, as the desktop's are) until it is named again; a replay's, after the
// program replayed.
void name_screenshots_after(const char* window_class);

}  // namespace platform::web
