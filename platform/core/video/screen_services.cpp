// The graphics-screen services: each checks that the screen is open, draws,
// and charges the call and the pixels it wrote to the clock.
#include <string>

#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/observer.h"
#include "platform/screen.h"

namespace platform {

namespace {

// The machine, once the screen is known to be open.
Machine& open_screen(const char* service) {
  Machine& m = machine();
  if (!m.screen.is_open())
    m.fault(std::string("graphics not initialized: ") + service + " needs INITGRAPH first");
  return m;
}

// For services that only change drawing state: the change writes no pixels, so this charges the
// flat call cost and, unlike drawing(), does not touch the machine.
void setting(const char* service, auto&& change) {
  Machine& m = open_screen(service);
  change(m.screen);
  m.charge(cost::kServiceCall);
}

void drawing(const char* service, auto&& draw) {
  Machine& m = open_screen(service);
  const DrawCost done = draw(m.screen);
  m.touch();
  // The cost is known only after drawing, since it counts pixels really written: a bar wholly off
  // the screen costs just the call.
  m.charge(cost::kServiceCall + done.pixels * cost::kPixel);
  // Stroked text pays on top of its pixels, by length times size: 5 characters at size 4 add
  // kTextCall and 20 times kTextCharPerSize. Text in the 8x8 font reports size 0.
  if (done.chars > 0 || done.size > 0)
    m.charge(cost::kTextCall + std::int64_t{done.chars} * done.size * cost::kTextCharPerSize);
}

}  // namespace

std::int16_t INITGRAPH(std::int16_t& driver, std::int16_t& mode, std::string_view path) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  // The PC has a VGA and nothing else to drive.
  std::int16_t result = GRNOTDETECTED;
  if (driver == DETECT || driver == VGA) {
    // The path is taken relative to the host's directory; an absolute one replaces that directory,
    // as the path operator / does.
    const std::filesystem::path dir =
        path.empty() ? m.host.settings.directory
                     : m.host.settings.directory / std::filesystem::path(path);
    result = m.screen.open(dir, m.host.settings.display);
  } else {
    // A refused driver also closes a screen left open by an earlier call, so every failure ends
    // with the screen closed, as a failed open() does.
    m.screen.close();
  }
  if (result != GROK) {
    // The error goes back both in driver and as the result; mode keeps the caller's value.
    driver = result;
    // Only a monitor showing graphics falls back to text; any other monitor stays as it is.
    if (m.monitor() == Monitor::graphics) m.set_monitor(Monitor::text);
    return result;
  }
  driver = VGA;
  mode = VGAHI;
  m.set_monitor(Monitor::graphics);
  m.charge(cost::kModeSet);
  return GROK;
}

void CLOSEGRAPH() {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  // Without an open screen the call is still charged, but the monitor is left alone.
  if (!m.screen.is_open()) return;
  m.screen.close();
  m.set_monitor(Monitor::text);
}

void CLEARDEVICE() {
  drawing("CLEARDEVICE", [](GraphicsScreen& s) { return s.clear(); });
}

void SETBKCOLOR(int colour) {
  // Colour 0 changes on the screen at once: the picture changed.
  drawing("SETBKCOLOR", [&](GraphicsScreen& s) {
    s.set_bk_color(colour);
    return DrawCost{};
  });
}

void SETCOLOR(int colour) {
  setting("SETCOLOR", [&](GraphicsScreen& s) { s.set_color(colour); });
}

void SETFILLSTYLE(int pattern, int colour) {
  setting("SETFILLSTYLE", [&](GraphicsScreen& s) { s.set_fill_style(pattern, colour); });
}

void SETLINESTYLE(int style, unsigned pattern, int thickness) {
  setting("SETLINESTYLE", [&](GraphicsScreen& s) { s.set_line_style(style, pattern, thickness); });
}

void SETTEXTSTYLE(int font, int direction, int size) {
  setting("SETTEXTSTYLE", [&](GraphicsScreen& s) { s.set_text_style(font, direction, size); });
}

void BAR(int x1, int y1, int x2, int y2) {
  drawing("BAR", [&](GraphicsScreen& s) { return s.bar(x1, y1, x2, y2); });
}

void LINE(int x1, int y1, int x2, int y2) {
  drawing("LINE", [&](GraphicsScreen& s) { return s.line(x1, y1, x2, y2); });
}

void FILLPOLY(int count, const PointType* points) {
  drawing("FILLPOLY", [&](GraphicsScreen& s) { return s.fill_poly(count, points); });
}

void PUTPIXEL(int x, int y, int colour) {
  drawing("PUTPIXEL", [&](GraphicsScreen& s) { return s.put_pixel(x, y, colour); });
}

void OUTTEXTXY(int x, int y, std::string_view text) {
  Machine& m = open_screen("OUTTEXTXY");
  const GraphicsScreen& s = m.screen;
  // The observer is told before the text is drawn and charged, so the time it gets is the moment
  // the call began. Font and size are those in effect, (0, 1) if a stroked font failed to load.
  if (m.observer != nullptr)
    m.observer->on_text(
        {x, y, std::string(text), s.color(), s.text_font(), s.text_size(), m.now()});
  drawing("OUTTEXTXY", [&](GraphicsScreen& screen) { return screen.out_text(x, y, text); });
}

}  // namespace platform
