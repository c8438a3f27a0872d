// A desktop program's command line: the options that play, check and share a
// recording in place of a new session (--replay, --verify, --link, --clip,
// --bests), and the recording of every session played, kept in the game
// folder's recordings/ (platform/sessions). What the programs' main() calls.
#pragma once

#include <functional>
#include <string>

#include "window/window_host.h"

namespace platform::commands {

struct Program {
  std::string name;  // as its executable is called
  bool recorded;     // whether its sessions are recorded and it takes the options
  WindowLook look;
  std::function<void()> main;
  Observer* observer = nullptr;  // watches its runs in the window (tests' builds only)
};

// Runs the program as its command line asks; returns the exit code.
int main(int argc, char** argv, const Program& program);

}  // namespace platform::commands
