// web_constants: writes host_constants.js, the numbers the browser host's
// scripts share with its C++ (web/page_protocol.h and the platform headers:
// the events the page queues, the modifier bits, what a key is to the page,
// the game controllers' buttons and axes), as a library of the module's
// script, so that the scripts never type them again.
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
  const Fields event = {{"key", kKey},           {"move", kMove},
                        {"button", kButton},     {"releaseAll", kReleaseAll},
                        {"stop", kStop},         {"padButton", kPadButton},
                        {"padAxis", kPadAxis},   {"padGone", kPadGone},
                        {"fields", kEventFields}};
  const Fields modifier = {
      {"ctrl", kCtrlKey}, {"alt", kAltKey}, {"numLock", kNumLock}, {"meta", kMetaKey}};
  const Fields key = {{"forBrowser", kKeyForBrowser},
                      {"forProgram", kKeyForProgram},
                      {"forFullscreen", kKeyForFullscreen}};
  const Fields pad = {{"buttons", input::kPadButtons}, {"axes", input::kPadAxes},
                      {"up", input::kPadUp},           {"down", input::kPadDown},
                      {"left", input::kPadLeft},       {"right", input::kPadRight}};
  std::ofstream out(argv[1]);
  out << "// The numbers the browser host's scripts share with its C++, written at build\n"
         "// time by web_constants (platform/tools/web_constants.cpp) from\n"
         "// platform/web/include/web/page_protocol.h and the platform headers.\n"
         "mergeInto(LibraryManager.library, {\n"
         "  $HostConstants: {\n"
      << "    event: " << object(event) << ",\n"
      << "    modifier: " << object(modifier) << ",\n"
      << "    key: " << object(key) << ",\n"
      << "    pad: " << object(pad) << ",\n"
      << "  },\n});\n";
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
