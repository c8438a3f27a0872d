// The command line of a recorded program: a new session, or one of the
// commands on a recording.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::commands {

struct Options {
  enum class Command { play, replay, verify, link, clip, bests };
  Command command = Command::play;
  std::string file;  // the recording, for replay, verify, link and clip
  std::string base;  // the page's address, for link; empty: the default
  std::string out;   // the animated GIF a clip is written to
};

// The options, or the line that says what is wrong with them.
struct Parsed {
  std::optional<Options> options;
  std::string error;
};
Parsed parse(const std::vector<std::string>& args);

// The help's lines.
std::string usage(const std::string& program);

}  // namespace platform::commands
