// setup on the desktop: the program run in the window host.
#include "setup_program.h"
#include "window/window_host.h"

int main() {
  return platform::run_in_window([] {
    setup_program::Setup program;
    program.main();
  });
}
