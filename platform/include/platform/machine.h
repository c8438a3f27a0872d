// The host contract: what the emulated PC needs from the real world, and how a
// program is run on it. Three hosts implement it: the SDL2 window
// (platform/window), the browser page (platform/web) and the scripted headless
// host for tests (platform/headless). Their side of it, the input they hand in
// and the picture they take out, is platform/host_side.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Machine;

// What the monitor shows.
enum class Monitor { text, graphics, field };

// A colour of a composed picture.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A composed picture in the display's own resolution: 640x480 for the graphics
// screen, 640x400 for the text screen (80x25 cells of 8x16), 320x200 for the
// turtle field; each fills the same 4:3 picture on the monitor. RGB, 3 bytes a
// pixel.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // 0xRRGGBB of pixel (x, y); the point must lie inside the frame.
  std::uint32_t pixel(int x, int y) const;
  bool write_png(const std::filesystem::path& file) const;
};

// What the text screen holds: 80x25 cells, each a character (code page 437) and
// an attribute (bits 0-3 the foreground colour, 4-6 the background, 7 blinking),
// and where the cursor stands.
struct TextCells {
  static constexpr int kColumns = 80, kRows = 25;
  static constexpr std::uint8_t kBlank = ' ', kLightGreyOnBlack = 0x07;

  std::array<std::uint8_t, kColumns * kRows> chars, attrs;
  int cursor_x = 0, cursor_y = 0;

  TextCells() {
    chars.fill(kBlank);
    attrs.fill(kLightGreyOnBlack);
  }
  std::uint8_t char_at(int x, int y) const { return chars.at(index(x, y)); }
  std::uint8_t attr_at(int x, int y) const { return attrs.at(index(x, y)); }
  // Row y's characters, without the blanks at its end.
  std::string row(int y) const;
  // Whether any cell shows a character, not just a blank.
  bool has_text() const;
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * kColumns + x); }
};

// One OUTTEXTXY as the screen drew it, for tests.
struct TextRecord {
  int x = 0, y = 0;
  std::string text;
  int colour = 0, font = 0, size = 0;  // font and size as used: 0/1 after a fallback
  std::int64_t at_ns = 0;              // emulated time of the call
};

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic time in nanoseconds (virtual in the headless host).
  virtual std::int64_t now_ns() = 0;
  // Sleep until now_ns() >= deadline, delivering input into the machine and
  // presenting changed frames meanwhile. May end the program (window closed).
  virtual void wait_until(Machine& m, std::int64_t deadline_ns) = 0;
  // The program waits for the player: sleep until input arrives or until
  // bound_ns, delivering input and presenting changed frames meanwhile. May
  // return early (the machine then looks and waits again) and may end the
  // program. A host that cannot wait for input returns at once.
  virtual void wait_for_input(Machine&, std::int64_t /*bound_ns*/) {}
  // The clock has not run ahead, so there is no sleep; real_ns is now_ns() as
  // just read. Deliver input that has arrived and present a frame when one is
  // due, so a program running late still sees its input.
  virtual void poll(Machine&, std::int64_t /*real_ns*/) {}
  // A system call was cut short by a signal. Ends the program when a signal
  // has asked it to end; otherwise the caller makes the call again.
  virtual void interrupted() {}
  // Whether a display, and with it a pointing device, exists.
  virtual bool has_display() = 0;
  // The monitor switches mode; the window opens at the first graphics mode.
  virtual void set_monitor(Machine& m, Monitor mode) = 0;
  // Text screen output, byte for byte.
  virtual void console_out(std::string_view bytes) = 0;
  // A one-line report of a failure (no line end given).
  virtual void console_err(std::string_view line) = 0;
  // Whether the text screen is a terminal that understands control sequences.
  virtual bool console_is_terminal() = 0;
  // Time of day when the program started, in nanoseconds since midnight.
  virtual std::int64_t start_time_of_day_ns() = 0;
  // The program's current directory, where it finds and writes its files.
  virtual std::filesystem::path directory() = 0;
  // A file opened for writing was closed without an error: a host that keeps
  // files beyond the process (the browser's storage) writes it through now,
  // before the program goes on.
  virtual void on_file_written(const std::filesystem::path& /*file*/) {}
  // A text was drawn on the graphics screen (the headless host logs these).
  virtual void on_text(const TextRecord&) {}
  // The program is about to call the mouse driver (the headless host can act
  // between two driver calls that no clock wait separates).
  virtual void on_mouse_call(Machine&) {}
  // The program has ended with this exit code; the machine is still there.
  virtual void on_exit(Machine&, int /*code*/) {}
};

// Thrown by exit_program; run() catches it. Programs never catch it.
struct ProgramExit {
  int code;
};

// Ends the running program with an exit code, unwinding to run().
[[noreturn]] void exit_program(int code);

// Runs a program on a fresh machine over the host; returns its exit code.
int run(Host& host, const std::function<void()>& program);

}  // namespace platform
