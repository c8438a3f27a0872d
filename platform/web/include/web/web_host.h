// The browser host: the emulated PC in a web page, through Emscripten.
//
// Supports: a canvas as the PC's monitor (the text screen, the graphics screen
// and the turtle field fill one 4:3 picture,
// letterboxed and sharply scaled to the largest size that fits its stage;
// fullscreen through the Fullscreen API with a button, Alt+Enter and F11), the
// keyboard (printable characters from KeyboardEvent.key, so the player's layout
// holds; other keys by KeyboardEvent.code), the left button and the pointer
// mapped into the 640x480 space, the page's clock (performance.now) with sleeps
// to absolute deadlines, a program waiting for the player asleep until an event
// of the page (or the bound of its wait), the text screen a program ends with
// shown on the canvas (its console output also collected for the page),
// the files the programs write (param.dat) kept in the browser's storage
// (IndexedDB), each written through when the program closes it.
// Limitations: the program's loop runs under Asyncify: it yields to the browser
// whenever it sleeps or looks for input, so a frame is presented at most once per
// animation frame. Printable keys outside ASCII are dropped. One program at a time.
// Dependencies: Emscripten (html5, Asyncify, IDBFS) and the page's script
// (web/page.js), which provides the canvas and its stage and runs the programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

class WebHost : public Host {
 public:
  WebHost();

  std::int64_t now_ns() override;
  void wait_until(Machine& m, std::int64_t deadline_ns) override;
  void poll(Machine& m, std::int64_t real_ns) override;
  void wait_for_input(Machine& m, std::int64_t bound_ns) override;
  bool has_display() override { return true; }
  void set_monitor(Machine& m, Monitor mode) override;
  void console_out(std::string_view bytes) override;
  void console_err(std::string_view line) override;
  bool console_is_terminal() override { return false; }
  std::int64_t start_time_of_day_ns() override;
  std::filesystem::path directory() override { return "."; }
  void on_exit(Machine& m, int code) override;
  void on_file_written(const std::filesystem::path& file) override;

 private:
  // Takes in the page's input and presents a frame when one is due and the
  // browser is ready for one.
  void look(Machine& m, std::int64_t now);
  void pump(Machine& m);
  void present(Machine& m);

  std::int64_t next_look_ = 0;      // next look at the page's input
  std::int64_t last_yield_ = 0;     // when the browser last had the thread
  bool frame_due_ = false;          // the picture changed since the last frame
  bool input_arrived_ = false;      // an event came in since the wait for input began
  std::vector<std::uint8_t> rgba_;  // the frame as the canvas takes it
};

// Runs a program in the page; returns its exit code.
int run_in_page(const std::function<void()>& program);

}  // namespace platform
