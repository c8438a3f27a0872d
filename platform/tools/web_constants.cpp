// web_constants: writes host_constants.js, the numbers the browser host's and
// the page's scripts share with the C++, each list's names made from the list
// itself (web/page_protocol.h and the platform headers: the events the page
// queues, what a key is to the page, how a sleep ended, the kinds of a
// replay's lines, the screenshot's fields, the modifier bits, the game
// controllers' buttons and axes), as a library of the module's script, so
// that the scripts never type them again.
//
//   web_constants OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/pc_keyboard.h"
#include "web/page_protocol.h"

namespace {

using Fields = std::vector<std::pair<const char*, int>>;

std::string object(const Fields& fields) {
  std::string out = "{";
  for (const auto& [name, value] : fields) {
    if (out.size() > 1) out += ", ";
    out += std::string(name) + ": " + std::to_string(value);
  }
  return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: web_constants OUTPUT\n";
    return 2;
  }
  using namespace platform;
  using namespace platform::web;
  using namespace platform::input;
#define NAMED(constant, name) {#name, constant},
#define NAMED_BIT(constant, name, bit) {#name, constant},
  // Each list's names as the list gives them, with what counts the scripts take.
  const std::vector<std::pair<const char*, Fields>> lists = {
      {"event", {WEB_EVENTS(NAMED){"fields", kEventFields}}},
      {"key", {WEB_KEY_ACTIONS(NAMED)}},
      {"woken", {WEB_WAKES(NAMED_BIT)}},
      {"replayLine", {WEB_REPLAY_LINES(NAMED)}},
      {"still", {WEB_STILL_FIELDS(NAMED)}},
      {"modifier", {PLATFORM_KEY_MODIFIERS(NAMED_BIT)}},
      {"padButton", {PLATFORM_PAD_BUTTONS(NAMED){"count", kPadButtons}}},
      {"padAxis", {PLATFORM_PAD_AXES(NAMED){"count", kPadAxes}}},
  };
#undef NAMED
#undef NAMED_BIT
  std::ofstream out(argv[1]);
  out << "// The numbers the browser host's scripts share with its C++, written at build\n"
         "// time by web_constants (platform/tools/web_constants.cpp) from the lists of\n"
         "// platform/web/include/web/page_protocol.h and the platform headers. The page's\n"
         "// scripts have them as Module.constants.\n"
         "mergeInto(LibraryManager.library, {\n"
         "  $HostConstants__postset: 'Module.constants = HostConstants;',\n"
         "  $HostConstants: {\n";
  for (const auto& [name, fields] : lists) out << "    " << name << ": " << object(fields) << ",\n";
  out << "  },\n});\n";
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
