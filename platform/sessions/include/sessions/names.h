// The names the sessions give the files they make: a series' recording and a
// screenshot, each made of the local time by one date stamp, the same on
// every host. The nth file of a name (n from 1) is a second one made in the
// same second: name-2, name-3, ... before the extension.
#pragma once

#include <ctime>
#include <string>

#include "platform/recording.h"

namespace platform::sessions {

inline constexpr const char* kExtension = ".trec";  // a recording's

// The local time as a name begins with it: 2026-12-26-103512.
std::string stamp(const std::tm& local);

// A series' recording: 2026-12-26-120000_track1_3laps_class4.trec, by the
// series it ends with and its processor class.
std::string recording_name(const record::Recording& r, const std::tm& local, int n = 1);

// A screenshot of a program: turtles-2026-12-26-103512.png.
std::string screenshot_name(const std::string& program, const std::tm& local, int n = 1);

// The local time at now by the C library's time zone: the desktop's. (The
// page has the browser's, which knows the player's zone.)
std::tm local_time(std::time_t now);

}  // namespace platform::sessions
