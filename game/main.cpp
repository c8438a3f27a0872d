// turtles on the desktop: the program run in the window host.
#include "turtles.h"
#include "window/window_host.h"

int main() {
  return platform::run_in_window([] {
    turtles::Turtles program;
    program.main();
  });
}
