// The command line of a recorded program (options.h).
#include "options.h"

namespace platform::commands {

Parsed parse(const std::vector<std::string>& args) {
  Options o;
  bool chosen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    Options::Command command;
    if (a == "--replay") {
      command = Options::Command::replay;
    } else if (a == "--verify") {
      command = Options::Command::verify;
    } else if (a == "--link") {
      command = Options::Command::link;
    } else if (a == "--clip") {
      command = Options::Command::clip;
    } else if (a == "--bests") {
      command = Options::Command::bests;
    } else if (a == "--base") {
      if (!value(o.base)) return {std::nullopt, "--base needs the page's address"};
      continue;
    } else {
      return {std::nullopt, "unknown option " + a};
    }
    if (chosen)
      return {std::nullopt, "one of --replay, --verify, --link, --clip and --bests at a time"};
    chosen = true;
    o.command = command;
    if (command != Options::Command::bests && !value(o.file))
      return {std::nullopt, a + " needs a recording's file"};
    if (command == Options::Command::clip && !value(o.out))
      return {std::nullopt, "--clip needs the GIF file to write after the recording's"};
  }
  if (!o.base.empty() && o.command != Options::Command::link)
    return {std::nullopt, "--base goes with --link"};
  return {o, {}};
}

std::string usage(const std::string& program) {
  return "usage: " + program +
         " [--replay FILE | --verify FILE | --link FILE [--base URL] | --clip FILE OUT.gif |"
         " --bests]\n";
}

}  // namespace platform::commands
