// The command line of a desktop program: one table of its options, and one of
// the options that cannot go together. Every program takes the window's
// options, --help and --version; a recorded program also takes the commands
// on a recording in place of a new session.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/window_host.h"

namespace platform::commands {

struct Options {
  enum class Command { play, help, version, replay, verify, link, clip, bests };
  Command command = Command::play;
  std::string file;         // the recording, for replay, verify, link and clip
  std::string base;         // the page's address, for link; empty: the default
  std::string out;          // the animated GIF a clip is written to
  bool from_start = false;  // a replay from the recording's beginning, not its first race
  // The ghost of the session's races, for this start and the next: "best",
  // "off" or a recording; none given: the kept one.
  std::optional<std::string> ghost;
  WindowStart window;
};

// The options, or the line that says what is wrong with them. --help and
// --version answer at once, whatever follows them.
struct Parsed {
  std::optional<Options> options;
  std::string error;
};
Parsed parse(const std::vector<std::string>& args, bool recorded);

// The help: every option the program takes.
std::string usage(const std::string& program, bool recorded);

}  // namespace platform::commands
