// The host's side of the contract: how a host hands the player's input to the
// emulated PC and takes its picture out. A host sees the running machine only
// through these; the rules behind them (a visible pointer's move changes the
// picture, the driver's button bits, the buffer's dropped keys) are the core's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace platform {

// The mouse buttons, as bits of the driver's answer.
enum MouseButton : unsigned { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

namespace input {

// A key into the BIOS buffer: an ordinary key's character with its scan code,
// or 0 and the scan code of an extended key. A full buffer drops it.
void key(Machine& m, std::uint8_t character, std::uint8_t scan);
// The pointer at (x, y) of the 640x480 space, clamped to it.
void pointer_at(Machine& m, int x, int y);
void button_down(Machine& m, unsigned buttons);
void button_up(Machine& m, unsigned buttons);
// Every button up: the host lost the focus or the pointer.
void release_all(Machine& m);

}  // namespace input

// The machine's clock: emulated time on the host's clock, in nanoseconds.
std::int64_t emulated_ns(const Machine& m);

namespace picture {

// What the monitor shows.
Monitor monitor(const Machine& m);
// Whether the picture changed since the host last asked.
bool take_changed(Machine& m);
// What the text screen holds, and whether the monitor shows it with a text on it.
const TextCells& text(const Machine& m);
bool text_shown(const Machine& m);
// The size of the picture the monitor shows now, in its own pixels.
int width(const Machine& m);
int height(const Machine& m);

enum class Format { rgb = 3, rgba = 4 };  // bytes a pixel; alpha is 255
// The picture, pointer included, into out: width() * height() pixels, row by row.
void compose(const Machine& m, std::uint8_t* out, Format format);
// The same as a frame of its own.
Frame compose(const Machine& m);

}  // namespace picture

// A part of a frame, in its pixels.
struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// A composed picture kept from one frame to the next, so that the next frame
// costs only what changed. picture::update brings it up to date.
struct KeptFrame {
  Frame frame;
  // Where the last update changed the frame; the whole frame when it was
  // composed afresh (a mode switch, a palette change, the first frame).
  std::vector<FrameRect> changed;

  // What the frame shows, so that an update knows what to compose again.
  bool valid = false;
  Monitor monitor = Monitor::text;
  std::array<Rgb, 16> colours{};
  bool pointer = false;  // drawn at (pointer_x, pointer_y)
  int pointer_x = 0, pointer_y = 0;
};

namespace picture {

// Brings a kept frame up to what compose() gives now, composing only the
// pixels written since the last update, the pointer's old and new places, and
// everything after a mode switch or a palette change. One kept frame per
// machine: an update takes the displays' record of what was written.
void update(Machine& m, KeptFrame& kept);

}  // namespace picture

}  // namespace platform
