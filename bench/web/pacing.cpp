// The game's intro underlines and race steps timed inside the browser host,
// as bench_pacing times them in the window (pacing_stages.h). The page
// (pacing.html) runs a stage by name; each result is a line of the program's
// text output.
//   cpu-intro, cpu-race: the intro's three scrolls, and a race at profile "3",
//     gear 1, DEL 30, as bench_pacing's cpu stages run them; a line "mark start"
//     or "mark stop" where web_bench.py is to read the browser's CPU, and
//     "mark end" at the end.
//   latency: the screen open, KEYPRESSED and LBPRESSED polled without pause as
//     a menu does; "latency key MS" or "latency button MS" from the page's
//     event (its timeStamp, kept by the page in benchEventAt) to the answer
//     that shows it. Esc ends it.
#include <emscripten.h>

#include <functional>
#include <string>
#include <string_view>

#include "pacing_stages.h"
#include "platform/screen.h"
#include "platform/keyboard.h"
#include "web/web_host.h"

namespace {

// The page's host, and its runs' watch at each wait.
struct WatchedHost : platform::WebHost {
  pacing::Watch watch{*this};
};

void mark(WatchedHost& host, const char* what) {
  host.write_console(platform::Stream::out, std::string("mark ") + what + "\n");
}

// The scrolls: each from the end of the previous underline (the first from
// the first wait) to the first pixel of its own.
void cpu_intro(WatchedHost& host) {
  turtles::Turtles program;
  int stage = 0;  // even: scroll stage/2 runs; odd: its underline
  bool measuring = false;
  host.watch.watcher = [&](platform::Machine& m) {
    if (m.monitor() != platform::Monitor::graphics) return;
    const game_test::Underline& u = game_test::kIntroUnderlines[stage / 2];
    if (stage % 2 == 0) {
      if (!measuring) mark(host, "start"), measuring = true;
      if (m.screen.pixels().at(u.from, u.y) == u.colour) {
        mark(host, "stop");
        measuring = false;
        if (++stage == 5) {
          mark(host, "end");
          platform::exit_program(0);
        }
      }
    } else if (program.J >= u.to) {
      ++stage;
    }
  };
  mouse2::MOUSEISPRESENT();
  program.UVOD();
}

// Profile "3" and the Up key once: gear 1 at DEL 30, on a field without a
// track; five seconds measured after one to settle.
void cpu_race(WatchedHost& host) {
  turtles::Turtles program;
  pacing::race_at_profile_3(program);
  std::int64_t set_at = 0;
  bool started = false;
  host.watch.watcher = [&](platform::Machine& m) {
    if (m.monitor() != platform::Monitor::field || !m.field.turtle_shown()) return;
    const std::int64_t now = host.now_ns();
    if (set_at == 0) {
      m.keys.push(0, 72);  // Up: the first gear
      set_at = now;
      return;
    }
    if (!started && now - set_at > 1'000'000'000LL) mark(host, "start"), started = true;
    if (now - set_at > 6'000'000'000LL) {
      mark(host, "stop");
      if (program.RYCH != 1 || program.DEL != 30)
        host.write_console(platform::Stream::out, "mark wrong-gear\n");
      mark(host, "end");
      platform::exit_program(0);
    }
  };
  program.PLAYGAME();
}

void latency(WatchedHost& host) {
  mouse2::MOUSEISPRESENT();
  std::int16_t driver = platform::DETECT, mode = 0;
  platform::INITGRAPH(driver, mode, "");
  host.write_console(platform::Stream::out, "mark ready\n");
  bool pressed = false;
  char line[64];
  for (;;) {
    if (platform::KEYPRESSED()) {
      const double ms = emscripten_get_now() - EM_ASM_DOUBLE({ return window.benchEventAt; });
      if (platform::READKEY() == 27) platform::exit_program(0);
      std::snprintf(line, sizeof line, "latency key %.3f\n", ms);
      host.write_console(platform::Stream::out, line);
    }
    if (mouse2::LBPRESSED() != pressed) {
      const double ms = emscripten_get_now() - EM_ASM_DOUBLE({ return window.benchEventAt; });
      pressed = !pressed;
      std::snprintf(line, sizeof line, "latency button %.3f\n", ms);
      host.write_console(platform::Stream::out, line);
    }
  }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* name) {
  const std::string_view stage(name);
  WatchedHost host;
  const auto emit = [&](const std::string& line) {
    host.write_console(platform::Stream::out, line + "\n");
  };
  return platform::run(host,
                       [&] {
                         if (stage == "intro") pacing::intro(host.watch, emit);
                         if (stage == "race") pacing::race(host.watch, emit);
                         if (stage == "cpu-intro") cpu_intro(host);
                         if (stage == "cpu-race") cpu_race(host);
                         if (stage == "latency") latency(host);
                       },
                       {.observer = &host.watch});
}
