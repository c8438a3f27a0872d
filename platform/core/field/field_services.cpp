// The turtle field's services: costs, the monitor, and the turtle's pause.
#include "core/machine.h"
#include "core/time/costs.h"
#include "platform/field.h"
#include "platform/observer.h"

namespace platform {

namespace {

// Charges a service that wrote some pixels.
void charge(Machine& m, long pixels) {
  m.charge(cost::kServiceCall + pixels * cost::kPixel);
  // A call that wrote no pixels still costs time but leaves the monitor untouched.
  if (pixels > 0) m.touch();
}

// The same for an operation that redraws the turtle, then the turtle's pause,
// which follows every redraw of the shown turtle. The turtle stands at its new
// place from the call's start: a frame composed during the charge shows it.
void charge_and_pause(Machine& m, long pixels) {
  if (m.observer != nullptr) m.observer->on_turtle(m);
  charge(m, pixels);
  if (m.field.turtle_shown() && m.field.delay_ms() > 0) m.charge(m.field.delay_ms() * cost::kMilli);
}

}  // namespace

void GRAPHCOLORMODE() {
  Machine& m = machine();
  m.field.reset();
  if (m.observer != nullptr) m.observer->on_turtle(m);
  m.set_monitor(Monitor::field);
  m.charge(cost::kModeSet);
}

void HIRESCOLOR(int colour) {
  Machine& m = machine();
  m.field.set_color_select(colour);
  // The colour select reports no pixels, and charge with 0 would not touch the monitor, so the
  // change is signalled here.
  m.touch();
  charge(m, 0);
}

void HOME() {
  Machine& m = machine();
  charge_and_pause(m, m.field.home());
}

void PENUP() {
  Machine& m = machine();
  m.field.pen_up();
  charge(m, 0);
}

void WRAP() {
  Machine& m = machine();
  m.field.set_wrap();
  charge(m, 0);
}

void SETPENCOLOR(int colour) {
  Machine& m = machine();
  charge(m, m.field.set_pen_color(colour));
}

void SETPOSITION(int x, int y) {
  Machine& m = machine();
  charge_and_pause(m, m.field.set_position(x, y));
}

void SHOWTURTLE() {
  Machine& m = machine();
  charge_and_pause(m, m.field.show());
}

void TURTLEDELAY(int ms) {
  Machine& m = machine();
  m.field.set_delay(ms);
  charge(m, 0);
}

void SETHEADING(int heading) {
  Machine& m = machine();
  charge_and_pause(m, m.field.set_heading(heading));
}

void TURNLEFT(int angle) {
  Machine& m = machine();
  // Reducing the angle first keeps the negation within -359..359, so even the smallest int cannot
  // overflow: 450 becomes 90, then -90.
  charge_and_pause(m, m.field.turn_right(-(angle % 360)));
}

void TURNRIGHT(int angle) {
  Machine& m = machine();
  charge_and_pause(m, m.field.turn_right(angle));
}

void FORWD(int distance) {
  Machine& m = machine();
  charge_and_pause(m, m.field.move(distance));
}

void BACK(int distance) {
  Machine& m = machine();
  // Widened to 64 bits before the sign changes, since the smallest int has no positive counterpart
  // in int.
  charge_and_pause(m, m.field.move(-static_cast<std::int64_t>(distance)));
}

int XCOR() {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  return m.field.xcor();
}

int YCOR() {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  return m.field.ycor();
}

int GETDOTCOLOR(int x, int y) {
  Machine& m = machine();
  m.charge(cost::kServiceCall);
  return m.field.dot_color(x, y);
}

void DRAW(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  // Charged by pixels alone: a line drawn between given points does not wait for the turtle's
  // delay.
  charge(m, m.field.draw(x1, y1, x2, y2, colour));
}

}  // namespace platform
