// The host contract: what the emulated PC needs from the real world (a run of
// a program on it is platform/run.h). The core keeps time for every host (when
// to look for input, when a frame is due, when to sleep and for how long); a
// host is only its device: a clock, a way to sleep, its input handed in through
// the input functions below, a picture to present, a console, and files it may
// keep.
// Three hosts implement it: the SDL2 window (platform/window), the browser page
// (platform/web) and the scripted headless host for tests (platform/headless).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/types.h"

namespace platform {

class Machine;

// What ended a sleep of the host.
enum class Wake { deadline, input };

// A changed picture, as the host is given it to present.
struct Picture {
  const Frame& frame;                  // the whole picture, pointer included
  std::span<const FrameRect> changed;  // where it changed since the last present
  Monitor monitor;
  bool text_shown;  // the text screen, with a text on it
  bool last;        // the program's last picture: a host that refuses frames takes it
};

// The console's two streams: the text screen's output, and one-line reports.
enum class Stream { out, err };

class Host {
 public:
  // What a host is, fixed for a run.
  struct Settings {
    bool display = false;                   // a display, and with it a pointing device
    bool terminal = false;                  // the console understands control sequences
    std::int64_t start_time_of_day_ns = 0;  // time of day at the start, since midnight
    std::filesystem::path directory = ".";  // where the program finds and writes its files
    // A program that ends with text on its text screen leaves it shown until a
    // key, a click or the close request, as DOS left it.
    bool keep_text_screen = false;
    // A replay that reaches its recording's end keeps its last picture shown
    // until the host ends it (Esc, the close request), its keys still taken.
    bool hold_replay_end = false;
  };

  explicit Host(Settings s) : settings(std::move(s)) {}
  virtual ~Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The time now, in nanoseconds of a steady clock.
  virtual std::int64_t now_ns() = 0;
  // Sleeps until a moment from earliest to latest, the host's choice, or until input arrives; says
  // which.
  virtual Wake sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) = 0;
  // Hands the input that has arrived to the machine through the input functions; may end the
  // program.
  virtual void take_input(Machine& m) = 0;
  // Presents a changed picture; false when the display takes none now (it is offered again, whole).
  virtual bool present(Machine& m, const Picture& picture) = 0;
  // Writes the console's bytes as they are (a report comes with its line end).
  virtual void write_console(Stream stream, std::string_view bytes) = 0;
  // A file opened for writing was closed without an error: a host that keeps files elsewhere keeps
  // it now.
  virtual void file_written(const std::filesystem::path& /*file*/) {}

  Settings settings;
  // How often at most a new picture is presented: one refresh of the display.
  std::int64_t frame_period_ns = 1'000'000'000 / 60;
  // False while the host shows no picture: none is composed for it.
  bool takes_frames = true;
  // False while input cannot end the host's sleep (it has nothing to watch for
  // it): the core then wakes the host at every look for input instead.
  bool input_wakes = true;
  // How long past its earliest the host's last sleep may have ended by the
  // host's own design (the page draws a short one out to its next animation
  // frame): the clock absorbs that much more lateness before it gives up
  // catching up.
  std::int64_t sleep_lateness_ns = 0;
};

// What a host hands in, from its take_input.
namespace input {

// A key into the BIOS buffer: an ordinary key's character with its scan code,
// or 0 and the scan code of an extended key. A full buffer drops it.
void key(Machine& m, std::uint8_t character, std::uint8_t scan);
// The pointer at (x, y) of the 640x480 space, clamped to it.
void pointer_at(Machine& m, int x, int y);
// Buttons pressed and released. A press is seen: it holds until the program
// has read the buttons once, and a release that comes before applies then.
void button_down(Machine& m, unsigned buttons);
void button_up(Machine& m, unsigned buttons);
// Every button up: the host lost the focus or the pointer.
void release_all(Machine& m);
// The host lost the picture it showed (a resize, an expose): the next frame is presented whole.
void picture_lost(Machine& m);
// Game controllers, in the standard layout: the buttons and axes as the
// browser's Gamepad API numbers them in its "standard" mapping, which SDL's
// GameController names one for one. The core maps them to keys, the pointer
// and the left button (platform/core/input/gamepad.h). pad: any number the host
// keeps for one connected pad. Each list is (constant, name): the browser
// host's scripts have the names from it (web/page_protocol.h).
#define PLATFORM_PAD_BUTTONS(X)       \
  X(kPadA, a)                         \
  X(kPadB, b)                         \
  X(kPadX, x)                         \
  X(kPadY, y)                         \
  X(kPadLeftShoulder, leftShoulder)   \
  X(kPadRightShoulder, rightShoulder) \
  X(kPadLeftTrigger, leftTrigger)     \
  X(kPadRightTrigger, rightTrigger)   \
  X(kPadBack, back)                   \
  X(kPadStart, start)                 \
  X(kPadLeftStick, leftStick)         \
  X(kPadRightStick, rightStick)       \
  X(kPadUp, up)                       \
  X(kPadDown, down)                   \
  X(kPadLeft, left)                   \
  X(kPadRight, right)                 \
  X(kPadGuide, guide)
#define PLATFORM_PAD_AXES(X) \
  X(kPadLeftX, leftX)        \
  X(kPadLeftY, leftY)        \
  X(kPadRightX, rightX)      \
  X(kPadRightY, rightY)
#define PLATFORM_PAD_ENUMERATOR(constant, name) constant,
enum PadButton : int { PLATFORM_PAD_BUTTONS(PLATFORM_PAD_ENUMERATOR) kPadButtons };
enum PadAxis : int { PLATFORM_PAD_AXES(PLATFORM_PAD_ENUMERATOR) kPadAxes };
#undef PLATFORM_PAD_ENUMERATOR
void pad_button(Machine& m, int pad, int button, bool down);
// A stick's axis from -1 to 1: right and down are positive.
void pad_axis(Machine& m, int pad, int axis, double value);
// The pad is gone: whatever it held is let go.
void pad_removed(Machine& m, int pad);
// The player or the system ends the program (the window closed, a signal):
// nothing of it is kept shown after it.
[[noreturn]] void end_program(Machine& m, int code);

}  // namespace input

}  // namespace platform
