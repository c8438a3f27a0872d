// The main menu: nine buttons over the title picture, redrawn in full for every
// press of the left button, and the Info preview of the selected track.
//
// Nothing waits for the button's release: a button still held when the next
// pass starts counts as a new press, so holding it steps a value once per
// redraw. Each button's test reads the pointer when it is made, so after Play
// game or Info the later tests see the pointer where it is then.
#include <array>

#include "mouse2/mouse2.h"
#include "platform/field.h"
#include "platform/screen.h"
#include "turtles.h"

namespace turtles {

using namespace platform;

namespace {

struct Button {
  int x1, y1, x2, y2;
};

enum : std::size_t {
  PLAY,
  TRACK_UP,
  TRACK_DOWN,
  LAPS_UP,
  LAPS_DOWN,
  PLAYERS_UP,
  PLAYERS_DOWN,
  INFO,
  EXIT
};

constexpr std::array<Button, 9> kButtons{{
    {200, 40, 400, 94},    // Play game
    {90, 105, 130, 145},   // Track +
    {150, 105, 190, 145},  // Track -
    {90, 155, 130, 195},   // Laps +
    {150, 155, 190, 195},  // Laps -
    {90, 205, 130, 245},   // Players +
    {150, 205, 190, 245},  // Players -
    {200, 250, 320, 295},  // Info
    {200, 300, 320, 345},  // Exit
}};

constexpr std::array<const char*, 4> kTrackRows{"+  -  Trat : very easy", "+  -  Trat : easy",
                                                "+  -  Trat : dificult", "+  -  Trat : straight"};

// Strictly inside the bar, read from the driver now.
bool pressed_on(std::size_t button) {
  const Button& b = kButtons[button];
  const unsigned x = mouse2::MOUX(), y = mouse2::MOUY();
  return static_cast<unsigned>(b.x1) < x && x < static_cast<unsigned>(b.x2) &&
         static_cast<unsigned>(b.y1) < y && y < static_cast<unsigned>(b.y2);
}

void step_up(std::int16_t& value, std::int16_t top) {
  value = value >= top ? std::int16_t{1} : static_cast<std::int16_t>(value + 1);
}

void step_down(std::int16_t& value, std::int16_t top) {
  value = value <= 1 ? top : static_cast<std::int16_t>(value - 1);
}

}  // namespace

void Turtles::draw_menu() {
  LOD();
  SETTEXTSTYLE(8, HORIZDIR, 4);
  SETFILLSTYLE(SOLIDFILL, RED);
  for (const Button& b : kButtons) BAR(b.x1, b.y1, b.x2, b.y2);
  // All light edges before all dark ones: the two mixed corners end dark.
  SETCOLOR(LIGHTRED);
  for (const Button& b : kButtons) {
    LINE(b.x1, b.y1, b.x1, b.y2);
    LINE(b.x1, b.y1, b.x2, b.y1);
  }
  SETCOLOR(DARKGRAY);
  for (const Button& b : kButtons) {
    LINE(b.x2, b.y2, b.x1, b.y2);
    LINE(b.x2, b.y2, b.x2, b.y1);
  }
  SETCOLOR(YELLOW);
  OUTTEXTXY(100, 50, "      Play game");
  if (TR >= 1 && TR <= 4) OUTTEXTXY(100, 100, kTrackRows[static_cast<std::size_t>(TR - 1)]);
  OUTTEXTXY(100, 150, "+  -  Kola : ");
  OUTTEXTXY(100, 200, "+  -  Hraci : ");
  OUTTEXTXY(100, 250, "      Info ");
  OUTTEXTXY(100, 300, "      Exit ");
  draw_number(340, 150, KOL);
  draw_number(350, 200, HRAC);
  mouse2::SHOWPOINTER();
}

void Turtles::menu_loop() {
  do {
    EX = false;
    draw_menu();
    while (!mouse2::LBPRESSED()) {
    }
    // Released again before this second look: a plain redraw.
    if (mouse2::LBPRESSED()) {
      if (pressed_on(PLAY)) race_series();
      if (pressed_on(TRACK_UP)) step_up(TR, 4);
      if (pressed_on(TRACK_DOWN)) step_down(TR, 4);
      if (pressed_on(LAPS_UP)) step_up(KOL, 9);
      if (pressed_on(LAPS_DOWN)) step_down(KOL, 9);
      if (pressed_on(PLAYERS_UP)) step_up(HRAC, 4);
      if (pressed_on(PLAYERS_DOWN)) step_down(HRAC, 4);
      if (pressed_on(INFO)) info_preview();
      if (pressed_on(EXIT)) EX = true;
    }
  } while (!EX);
}

void Turtles::info_preview() {
  CLOSEGRAPH();
  drain_keyboard();
  GRAPHCOLORMODE();
  HIRESCOLOR(17);
  draw_track();
  // The key stays in the buffer; the next drain takes it.
  wait_key();
  reopen_graphics();
}

}  // namespace turtles
