// The console: the emulated text screen, and standard output byte for byte as
// the programs write it. Colours and clearing become terminal control sequences
// (SGR, erase display) when standard output is a terminal, and nothing
// otherwise, so that redirected output holds only the text.
#include <array>
#include <string>

#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/console.h"

namespace platform {

namespace {

// The PC's colour numbers in the terminal's order of colours.
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The text screen changed: the monitor shows it in text mode only.
void shown(Machine& m) {
  if (m.monitor() == Monitor::text) m.touch();
}

void control(std::string_view sequence) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  if (m.host.settings.terminal) m.console(Stream::out, sequence);
}

int terminal_colour(int colour) { return kTerminalColour[static_cast<std::size_t>(colour & 7)]; }

}  // namespace

void WRITE(std::string_view text) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  m.text.write(text);
  shown(m);
  m.console(Stream::out, text);
}

void WRITELN(std::string_view text) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  m.text.write(text);
  m.text.new_line();
  shown(m);
  m.console(Stream::out, std::string(text) + "\n");
}

// 0..7 normal, 8..15 bright, 128 added for blinking.
void TEXTCOLOR(int colour) {
  machine().text.set_color(colour);
  const int base = (colour & 8) != 0 ? 90 : 30;
  control("\x1b[" + std::to_string(base + terminal_colour(colour)) +
          ((colour & 128) != 0 ? ";5m" : ";25m"));
}

// 0..7; the background has no bright colours.
void TEXTBACKGROUND(int colour) {
  machine().text.set_background(colour);
  control("\x1b[" + std::to_string(40 + terminal_colour(colour)) + "m");
}

void CLRSCR() {
  Machine& m = machine();
  m.text.clear();
  shown(m);
  control("\x1b[2J\x1b[H");
}

}  // namespace platform
