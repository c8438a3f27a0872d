// What both of the page's modules need to run a recording: the programs they
// replay, and the recording read from a file of the module's own folders
// (sessions/load.h) and matched to its program. The page's
// module plays it in the page (web/web_sessions.h); the worker's replays it
// at full speed beside the running game (worker_jobs.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/recording.h"

namespace platform::web {

// A program that can be replayed: its name, its main, and what its
// screenshots are named after (its window class, as on the desktop).
struct Replayable {
  const char* name;
  void (*main)();
  const char* window_class;
};

// A recording opened for its replay, or the words that follow its file's
// label in the line that says why it cannot be replayed.
struct Opened {
  std::optional<record::Recording> recording;
  const Replayable* program = nullptr;
  std::string error;
};

// The recording in file, of one of the programs.
Opened open_recording(const char* file, const Replayable* programs, int count);

// A program's main as a host runs it. (A lambda, not the pointer itself:
// std::function's type information of a function pointer would bring in the
// C++ library's matching of pointer types.)
std::function<void()> program(void (*main)());

}  // namespace platform::web
