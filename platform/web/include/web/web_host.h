// The browser host: the emulated PC in a web page, through Emscripten.
//
// Supports: a canvas as the PC's monitor (the text screen, the graphics screen
// and the turtle field fill one 4:3 picture, letterboxed and sharply scaled to
// the largest size that fits its stage; fullscreen through the Fullscreen API
// with a button, Alt+Enter and F11), the keyboard (printable characters from
// KeyboardEvent.key, so the player's layout holds; other keys by
// KeyboardEvent.code), the left button and the pointer mapped into the 640x480
// space, gamepads through the Gamepad API (read 60 times a second while one is
// connected, any number; a notice beside the canvas says how they play), the
// page's clock (performance.now), sleeps that an event of the page ends at once,
// the text screen a program ends with left on the canvas (its console output
// also collected for the page), the files the programs write (param.dat) kept
// in the browser's storage (IndexedDB), each written through when the program
// closes it.
// Limitations: the program's loop runs under Asyncify: it yields to the browser
// whenever it sleeps, so a frame is presented at most once per animation frame.
// Printable keys outside ASCII are dropped. One program at a time.
// Dependencies: Emscripten (Asyncify, IDBFS), the host's own scripts (one a
// job, platform/web/*.js; host.js names them) and the page's script
// (page/page.js), which provides the canvas and its stage and runs the programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/run.h"

namespace platform {

// The picture the page shows, as the canvas takes it: the last frame a program
// presented, whole, in RGBA. It outlives the program, whose last picture the
// canvas keeps (and draws again at a new size).
struct PagePicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
const PagePicture& page_picture();

class WebHost : public Host {
 public:
  // keeps_files: the files the program writes are the player's, kept in the
  // browser's storage (a replay's are its own folder's, never kept).
  explicit WebHost(bool keeps_files = true);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  std::int64_t now_ns() override;
  Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) override;
  void take_input(Machine& m) override;
  bool present(Machine& m, const Picture& picture) override;
  void write_console(Stream stream, std::string_view bytes) override;
  void file_written(const std::filesystem::path& file) override;

  // Whether the program's last picture was its text screen with a text on it.
  bool text_shown() const { return text_shown_; }

 private:
  bool text_shown_ = false;
  bool keeps_files_;
};

// Where and when a run in the page starts, when not in the game folder now.
struct PageStart {
  const char* directory = nullptr;   // the program's folder, when not the game folder
  std::int64_t time_of_day_ns = -1;  // the time of day at the start, when not now
};

// Runs a program in the page, as how gives it (its observer: the tests'
// module only); returns its exit code.
int run_in_page(const std::function<void()>& program, const Run& how = {},
                const PageStart& start = {});

}  // namespace platform
