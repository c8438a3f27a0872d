// The window probe: a program on the window host that reports, one line each on
// standard output, what it gets: the mouse's presence, INITGRAPH's result, every
// key READKEY gives, and the pointer's readings (MOUX, MOUY, LBPRESSED)
// whenever they change. It runs until the window is closed or it is signalled,
// and then reports "ended".
//
// Usage: window_probe [graphics|field]   (run in the game folder)
//   graphics: the screen in blue with a yellow square at (100,100)-(199,199)
//   field:    the turtle field in colour-select 17 with a line of colour 3 on
//             row 50 from column 100 to 199
#include <cstdio>
#include <cstring>

#include "mouse2/mouse2.h"
#include "platform/field.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "window/window_host.h"

namespace {

void report(const char* format, auto... values) {
  std::printf(format, values...);
  std::putchar('\n');
  std::fflush(stdout);
}

void draw_screen() {
  platform::SETFILLSTYLE(platform::SOLIDFILL, platform::BLUE);
  platform::BAR(0, 0, 639, 479);
  platform::SETFILLSTYLE(platform::SOLIDFILL, platform::YELLOW);
  platform::BAR(100, 100, 199, 199);
}

void draw_field() {
  platform::GRAPHCOLORMODE();
  platform::HIRESCOLOR(17);
  platform::DRAW(100, 50, 199, 50, 3);
}

void watch() {
  int x = -1, y = -1, left = -1;
  for (;;) {
    while (platform::KEYPRESSED()) report("key %d", platform::READKEY());
    const int nx = mouse2::MOUX(), ny = mouse2::MOUY(), nleft = mouse2::LBPRESSED() ? 1 : 0;
    if (nx != x || ny != y || nleft != left) report("pointer %d %d %d", nx, ny, nleft);
    x = nx;
    y = ny;
    left = nleft;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool field = argc > 1 && std::strcmp(argv[1], "field") == 0;
  const int code = platform::run_in_window({.title = "window_probe"}, [field] {
    const bool mouse = mouse2::MOUSEISPRESENT();
    report("mouse %s", mouse ? "present" : "absent");
    std::int16_t driver = platform::DETECT, mode = 0;
    const int result = platform::INITGRAPH(driver, mode, "");
    report("initgraph %d", result);
    if (!mouse || result != platform::GROK) return;
    if (field) {
      draw_field();
    } else {
      draw_screen();
      mouse2::SHOWPOINTER();
    }
    report("ready");
    watch();
  });
  // Before the process's own teardown, which run-time checks can make slow.
  report("ended");
  return code;
}
