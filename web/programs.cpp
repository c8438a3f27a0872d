// Both programs in one module for the page: web/page.js runs them by name, one
// at a time, and receives the exit code when the program has ended.
#include <emscripten.h>

#include <string_view>

#include "setup_program.h"
#include "turtles.h"
#include "web/web_host.h"

extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* name) {
  const std::string_view program(name);
  if (program == "setup") {
    return platform::run_in_page([] {
      setup_program::Setup setup;
      setup.main();
    });
  }
  if (program == "turtles") {
    return platform::run_in_page([] {
      turtles::Turtles turtles;
      turtles.main();
    });
  }
  return -1;
}
