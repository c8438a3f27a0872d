// The command line of a desktop program (options.h).
#include "options.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"

namespace platform::commands {

namespace {

using Command = Options::Command;

// Tells options apart where their command cannot: several rows of the table share Command::play.
// The refusal rules, the check for repeats and the switch in parse all go by it.
enum class Id {
  help,
  version,
  window_size,
  fullscreen,
  windowed,
  keep_text_screen,
  replay,
  from_start,
  verify,
  link,
  base,
  clip,
  bests,
  ghost,
};

// One row of the option table, read by parse to take an option and by usage to print it, so the
// two cannot disagree on names or value counts. With a command other than play, the first value
// goes to file and the second to out.
struct Option {
  Id id;
  const char* name;
  const char* values;  // the values' names, as the help shows them; "" for none
  int count;           // how many values follow it
  bool recorded;       // taken only by a recorded program
  Command command;     // what it does instead of a new session; play: none
  const char* help;
};

// The order here is the order of the help. A new row with Command::play also needs its case in the
// switch of parse, or the option is accepted and has no effect.
constexpr Option kOptions[] = {
    {Id::replay, "--replay", "FILE", 1, true, Command::replay,
     "play a recording in the window; Esc ends it; its keys:\n"
     "Space pause, -/+ speed, PgDn/PgUp race, L lap, Home start"},
    {Id::from_start, "--from-start", "", 0, true, Command::play,
     "with --replay: open at its beginning, not its first race"},
    {Id::verify, "--verify", "FILE", 1, true, Command::verify,
     "check a recording with no display; exit 0 when it matched"},
    {Id::link, "--link", "FILE", 1, true, Command::link,
     "print the link that plays a recording in the page"},
    {Id::base, "--base", "URL", 1, true, Command::play,
     "with --link: the page's address the link opens"},
    {Id::clip, "--clip", "FILE OUT.gif", 2, true, Command::clip,
     "make a recording into an animated GIF, with no display"},
    {Id::bests, "--bests", "", 0, true, Command::bests,
     "list the personal bests kept in recordings/"},
    {Id::ghost, "--ghost", "best|FILE|off", 1, true, Command::play,
     "race beside the best race known, a recording's, or none"},
    {Id::keep_text_screen, "--keep-text-screen", "", 0, false, Command::play,
     "keep the text the program ends with in sight\n"
     "until a key, a click or the close, at most 10 s"},
    {Id::window_size, "--window-size", "WxH", 1, false, Command::play,
     "open the window W x H pixels large, for this start"},
    {Id::fullscreen, "--fullscreen", "", 0, false, Command::play,
     "open the window fullscreen, for this start"},
    {Id::windowed, "--windowed", "", 0, false, Command::play,
     "open the window not fullscreen, for this start"},
    {Id::help, "--help", "", 0, false, Command::help, "print this help and end"},
    {Id::version, "--version", "", 0, false, Command::version, "print the version and end"},
};

// Options that cannot go together: refused when both are given, or when the
// first is given without the second. Two commands at once are refused too.
struct Refused {
  Id first, second;
  bool together;
  const char* why;
};
// The first rule that applies gives the message. --ghost has a row for each command except help
// and version, which parse answers before its final check; a new command needs its own row to be
// refused beside --ghost.
constexpr Refused kRefused[] = {
    {Id::fullscreen, Id::windowed, true, "--fullscreen and --windowed contradict each other"},
    {Id::base, Id::link, false, "--base goes with --link"},
    {Id::ghost, Id::replay, true, "--ghost goes with a new session, not with --replay"},
    {Id::ghost, Id::verify, true, "--ghost goes with a new session, not with --verify"},
    {Id::ghost, Id::link, true, "--ghost goes with a new session, not with --link"},
    {Id::ghost, Id::clip, true, "--ghost goes with a new session, not with --clip"},
    {Id::ghost, Id::bests, true, "--ghost goes with a new session, not with --bests"},
    {Id::from_start, Id::replay, false, "--from-start goes with --replay"},
};

// Null for an unknown name and also for a recorded-only option in a program that is not recorded,
// so parse reports both as unknown. The pointer leads into the constant table and stays valid.
const Option* find(const std::string& name, bool recorded) {
  for (const Option& o : kOptions)
    if (name == o.name && (recorded || !o.recorded)) return &o;
  return nullptr;
}

// WxH, each a number of at most five digits.
std::optional<int> dimension(const std::string& s) {
  // A leading zero is refused, which rules out 0 itself as well as 0640. Five digits give at most
  // 99999, so the conversion below cannot overflow an int.
  if (s.empty() || s.size() > 5 || s[0] == '0' ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(s);
}

// Returns the error, or an empty string on success; start is written only once both numbers have
// passed.
std::string window_size(const std::string& size, WindowStart& start) {
  // Splits at the first x: 1280x960x2 leaves 960x2 as the height, which fails the digit check.
  const std::size_t x = size.find('x');
  const auto w = x != std::string::npos ? dimension(size.substr(0, x)) : std::nullopt;
  const auto h = x != std::string::npos ? dimension(size.substr(x + 1)) : std::nullopt;
  if (!w || !h) return "--window-size " + size + ": give it as WIDTHxHEIGHT, such as 1280x960";
  if (*w < display::kLeastWidth || *h < display::kLeastHeight)
    return "--window-size " + size + ": the smallest window is " +
           std::to_string(display::kLeastWidth) + "x" + std::to_string(display::kLeastHeight);
  start.width = w;
  start.height = h;
  return {};
}

// Why the options given cannot go together; empty when they can.
std::string refused(const std::vector<Id>& given) {
  const auto has = [&](Id id) { return std::find(given.begin(), given.end(), id) != given.end(); };
  // One comparison serves both kinds of rule. For --base alone, has(link) is false and together is
  // false: equal, so refused. With --link given it is true against false, and the pair passes.
  for (const Refused& r : kRefused)
    if (has(r.first) && has(r.second) == r.together) return r.why;
  return {};
}

}  // namespace

// Reads the arguments from left to right and stops at the first error, returning either options or
// a message. With no arguments the defaults come back.
Parsed parse(const std::vector<std::string>& args, bool recorded) {
  Options o;
  std::vector<Id> given;
  // The command option already taken, kept so that a second one can be refused by both names.
  const Option* command = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::vector<std::string> values;
    // --name=value as well as --name value.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      // The value is copied before the name is cut. Only the first = splits, so --ghost=a=b has
      // the value a=b.
      values.push_back(name.substr(eq + 1));
      name.resize(eq);
    }
    const Option* option = find(name, recorded);
    if (option == nullptr) return {std::nullopt, "unknown option " + args[i]};
    // At most one value exists here, from the = form, so this catches a value given to an option
    // that takes none, such as --bests=1.
    if (values.size() > static_cast<std::size_t>(option->count))
      return {std::nullopt, "unknown option " + args[i]};
    if (option->command == Command::help || option->command == Command::version) {
      // What came before it is refused as ever.
      if (std::string why = refused(given); !why.empty()) return {std::nullopt, why};
      // Arguments after this one are never looked at: --help --nonsense prints the help, while
      // --nonsense --help is an error.
      o.command = option->command;
      return {o, {}};
    }
    // An option in the place of a value leaves it missing.
    while (values.size() < static_cast<std::size_t>(option->count) && i + 1 < args.size() &&
           !args[i + 1].starts_with("--"))
      values.push_back(args[++i]);
    // A value that itself begins with -- can only be given in the = form. An empty one, as in
    // --replay=, counts as given.
    if (values.size() < static_cast<std::size_t>(option->count))
      return {std::nullopt, name + " needs " + option->values};
    if (std::find(given.begin(), given.end(), option->id) != given.end())
      return {std::nullopt, name + " is given twice"};
    given.push_back(option->id);
    if (option->command != Command::play) {
      if (command != nullptr)
        return {std::nullopt,
                std::string(command->name) + " and " + name + " are two commands: one at a time"};
      command = option;
      o.command = option->command;
      if (option->count > 0) o.file = values[0];
      if (option->count > 1) o.out = values[1];
    }
    switch (option->id) {
      case Id::window_size:
        if (std::string error = window_size(values[0], o.window); !error.empty())
          return {std::nullopt, error};
        break;
      case Id::fullscreen:
        o.window.fullscreen = true;
        break;
      case Id::windowed:
        o.window.fullscreen = false;
        break;
      case Id::keep_text_screen:
        o.window.keep_text_screen = true;
        break;
      case Id::base:
        o.base = values[0];
        break;
      case Id::ghost:
        // --ghost= passes the count check with one empty value, so emptiness is tested here.
        if (values[0].empty()) return {std::nullopt, "--ghost needs best, off or a recording"};
        o.ghost = values[0];
        break;
      case Id::from_start:
        o.from_start = true;
        break;
      default:
        break;
    }
  }
  // Waits until every argument is read, because --base may come before or after its --link.
  if (std::string why = refused(given); !why.empty()) return {std::nullopt, why};
  return {o, {}};
}

std::string usage(const std::string& program, bool recorded) {
  std::string text = "usage: " + program + " [OPTION]...\n";
  for (const Option& o : kOptions) {
    if (o.recorded && !recorded) continue;
    std::string left = std::string("  ") + o.name + (*o.values != '\0' ? " " : "") + o.values;
    // Pads to 23 columns, or to two spaces past a longer entry: the --ghost entry is 23 wide, so
    // its help starts after 25.
    left.resize(std::max<std::size_t>(left.size() + 2, 23), ' ');
    // A help of more lines goes on under its first.
    for (const char* line = o.help; *line != '\0';) {
      const char* end = std::strchr(line, '\n');
      const std::size_t size = end != nullptr ? end - line : std::strlen(line);
      text += left + std::string(line, size) + "\n";
      // Blanks of the same width keep the following help lines in the column.
      left.assign(left.size(), ' ');
      // Steps over the newline only if there was one; on the last line it must land on the
      // terminator, which ends the loop.
      line += size + (end != nullptr);
    }
  }
  return text;
}

}  // namespace platform::commands
