// The title picture LOD and the animated intro UVOD.
//
// The intro's scrolls erase each step by drawing the text again in the
// background colour, and restore nothing beneath: after the title word's scroll
// the figure keeps blue traces of its strokes. That is how the intro has always
// looked.
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "turtles.h"

namespace turtles {

using namespace platform;

namespace {

// The figure of the title picture.
constexpr PointType L1[5] = {{50, 100}, {50, 150}, {500, 150}, {600, 125}, {500, 100}};
constexpr PointType L2[5] = {{50, 250}, {50, 300}, {500, 300}, {600, 275}, {500, 250}};
constexpr PointType L3[5] = {{100, 125}, {100, 275}, {350, 275}, {480, 200}, {350, 125}};
constexpr PointType L4[3] = {{330, 145}, {330, 255}, {430, 200}};

}  // namespace

bool skip_requested() { return KEYPRESSED() || mouse2::LBPRESSED(); }

void Turtles::draw_figure() {
  SETBKCOLOR(BLACK);
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, BLUE);
  BAR(0, 0, 640, 480);
  SETCOLOR(LIGHTGRAY);
  SETFILLSTYLE(SOLIDFILL, LIGHTGRAY);
  FILLPOLY(5, L1);
  FILLPOLY(5, L2);
  SETFILLSTYLE(SOLIDFILL, GREEN);
  FILLPOLY(5, L3);
  SETFILLSTYLE(SOLIDFILL, LIGHTBLUE);
  FILLPOLY(3, L4);
  SETFILLSTYLE(LINEFILL, LIGHTGRAY);
  BAR(120, 150, 280, 180);
  BAR(120, 220, 280, 250);
}

void Turtles::LOD() {
  draw_figure();
  SETTEXTSTYLE(8, HORIZDIR, 7);
  SETCOLOR(YELLOW);
  OUTTEXTXY(100, 290, "    ZUVA ");
  LINE(220, 380, 440, 380);
  SETTEXTSTYLE(8, HORIZDIR, 1);
  OUTTEXTXY(180, 400, kTitleCredit);
}

void Turtles::scroll(const char* text, int colour, int background, int y) {
  for (J = 640; J >= 100; --J) {
    SETCOLOR(colour);
    OUTTEXTXY(J, y, text);
    SETCOLOR(background);
    OUTTEXTXY(J, y, text);
  }
}

void Turtles::underline(int colour, int y, int from, int to) {
  for (J = static_cast<std::int16_t>(from); J <= to; ++J) {
    PUTPIXEL(J, y, colour);
    DELAY(3);
  }
}

void Turtles::UVOD() {
  GD = DETECT;
  INITGRAPH(GD, GM, "");
  CLEARDEVICE();
  SETTEXTSTYLE(8, HORIZDIR, 7);
  scroll("ZORVEK WORKS ", LIGHTRED, BLACK, 90);
  // A waiting key or the held button skips to the title picture.
  if (!skip_requested()) {
    SETCOLOR(LIGHTRED);
    OUTTEXTXY(100, 90, "ZORVEK WORKS ");
    underline(LIGHTRED, 180, 100, 560);
    if (!skip_requested()) {
      SETTEXTSTYLE(8, HORIZDIR, 7);
      scroll("   present", GREEN, BLACK, 190);
      if (!skip_requested()) {
        SETCOLOR(GREEN);
        OUTTEXTXY(100, 190, "   present ");
        underline(GREEN, 280, 190, 490);
      }
    }
  }
  draw_figure();
  SETTEXTSTYLE(8, HORIZDIR, 7);
  scroll("    ZUVA", YELLOW, BLUE, 290);
  if (skip_requested()) return;
  SETCOLOR(YELLOW);
  OUTTEXTXY(100, 290, "    ZUVA ");
  underline(YELLOW, 380, 220, 440);
  SETTEXTSTYLE(8, HORIZDIR, 1);
  OUTTEXTXY(180, 400, kTitleCredit);
  if (skip_requested()) return;
  // A click alone does not end the intro: only a key does, left waiting.
  while (!mouse2::LBPRESSED() && !KEYPRESSED()) {
  }
  wait_key();
}

}  // namespace turtles
