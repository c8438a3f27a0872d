// The race PLAYGAME and the four tracks.
//
// The turtle is steered with the arrow keys, whose second character is the
// scan code: the characters "K", "M", "H" and "P" therefore steer as well. Walls
// (colour 3) and the finish line (colour 2) are found by probing one field pixel
// before every one-pixel step.
#include <cstdlib>

#include "platform/field.h"
#include "platform/keyboard.h"
#include "platform/series.h"
#include "turtles.h"

namespace turtles {

using namespace platform;

namespace {

constexpr int kWall = 3, kFinish = 2;
constexpr unsigned char kEsc = 27;

// The field pixel one column right of and one row below the turtle's own.
int probe() { return GETDOTCOLOR(XCOR() + 160, std::abs(YCOR() - 100)); }

}  // namespace

void Turtles::PLAYGAME() {
  C = ' ';
  KOLA = 0;
  GRAPHCOLORMODE();
  HIRESCOLOR(17);
  HOME();
  PENUP();
  WRAP();
  SETPENCOLOR(1);
  SETPOSITION(-5, 30);
  SHOWTURTLE();
  TURTLEDELAY(NDEL);
  RYCH = 0;
  SETHEADING(270);
  draw_track();
  do {
    while (KEYPRESSED()) {
      C = READKEY();
      switch (C) {
        case 'K':
          TURNLEFT(30);
          break;
        case 'M':
          TURNRIGHT(30);
          break;
        case 'H':
          faster();
          break;
        case 'P':
          slower();
          break;
        default:
          break;
      }
      TURTLEDELAY(DEL);
    }
    const std::int16_t n = RYCH;
    for (P = 1; P <= n; ++P) {
      if (probe() == kWall) {
        BACK(10);
        RYCH = 0;
      }
      if (probe() == kFinish && YCOR() > 0 && XCOR() == 0) {
        ++KOLA;
        lap_done(KOLA);
        SETPOSITION(-5, YCOR());
      }
      // Just left of the line in the upper half: driving the wrong way round.
      if (XCOR() < 0 && YCOR() > 0 && XCOR() > -4) BACK(10);
      FORWD(1);
    }
  } while (KOLA != KOL && C != kEsc);
}

void Turtles::faster() {
  if (RYCH > 0 && DEL > NDEL) {
    DEL = static_cast<std::int16_t>(DEL - ZV);
  } else if (RYCH < 5) {
    DEL = static_cast<std::int16_t>(std::abs(MDEL - 6 * RYCH));
    ++RYCH;
  }
}

void Turtles::slower() {
  if (DEL < MDEL) {
    DEL = static_cast<std::int16_t>(DEL + ZV);
  } else if (RYCH > 0) {
    DEL = static_cast<std::int16_t>(std::abs(MDEL - 6 * RYCH));
    --RYCH;
  }
}

void Turtles::draw_track() {
  switch (TR) {
    case 1:
      KOLO1();
      break;
    case 2:
      KOLO2();
      break;
    case 3:
      KOLO3();
      break;
    case 4:
      KOLO4();
      break;
    default:
      break;
  }
}

// Every track starts with the frame: the points at x = 320 and y = 200 lie
// outside the field and are skipped, so the frame runs along row 0, column 0,
// column 319 and row 199.

void Turtles::KOLO1() {
  DRAW(0, 0, 320, 0, 3);
  DRAW(0, 0, 0, 200, 3);
  DRAW(319, 0, 319, 200, 3);
  DRAW(319, 199, 0, 199, 3);
  DRAW(50, 100, 200, 100, 3);
  DRAW(50, 150, 50, 50, 3);
  DRAW(260, 100, 320, 100, 3);
  DRAW(260, 80, 260, 120, 3);
  DRAW(100, 0, 100, 50, 3);
  DRAW(100, 200, 100, 150, 3);
  DRAW(200, 50, 200, 150, 3);
  DRAW(160, 1, 160, 99, 2);
}

void Turtles::KOLO2() {
  DRAW(0, 0, 320, 0, 3);
  DRAW(0, 0, 0, 200, 3);
  DRAW(319, 0, 319, 200, 3);
  DRAW(319, 199, 0, 199, 3);
  DRAW(50, 100, 200, 100, 3);
  DRAW(50, 170, 50, 30, 3);
  DRAW(30, 30, 70, 30, 3);
  DRAW(30, 170, 70, 170, 3);
  DRAW(260, 100, 320, 100, 3);
  DRAW(260, 80, 260, 120, 3);
  DRAW(260, 80, 280, 80, 3);
  DRAW(260, 120, 280, 120, 3);
  DRAW(100, 0, 100, 50, 3);
  DRAW(100, 200, 100, 150, 3);
  DRAW(200, 50, 200, 150, 3);
  DRAW(200, 50, 280, 50, 3);
  DRAW(200, 150, 280, 150, 3);
  DRAW(80, 50, 120, 50, 3);
  DRAW(80, 150, 120, 150, 3);
  DRAW(160, 1, 160, 99, 2);
}

void Turtles::KOLO3() {
  DRAW(0, 0, 320, 0, 3);
  DRAW(0, 0, 0, 200, 3);
  DRAW(319, 0, 319, 200, 3);
  DRAW(319, 199, 0, 199, 3);
  DRAW(20, 100, 240, 100, 3);
  DRAW(50, 170, 50, 30, 3);
  DRAW(30, 30, 70, 30, 3);
  DRAW(30, 170, 70, 170, 3);
  DRAW(0, 135, 20, 135, 3);
  DRAW(0, 65, 20, 65, 3);
  DRAW(260, 100, 320, 100, 3);
  DRAW(260, 80, 260, 120, 3);
  DRAW(230, 80, 280, 80, 3);
  DRAW(230, 120, 280, 120, 3);
  DRAW(100, 0, 100, 50, 3);
  DRAW(100, 200, 100, 150, 3);
  DRAW(200, 50, 200, 150, 3);
  DRAW(195, 50, 280, 50, 3);
  DRAW(195, 150, 280, 150, 3);
  DRAW(195, 50, 195, 20, 3);
  DRAW(195, 150, 195, 180, 3);
  DRAW(260, 0, 260, 30, 3);
  DRAW(260, 200, 260, 170, 3);
  DRAW(180, 50, 140, 50, 3);
  DRAW(180, 150, 140, 150, 3);
  DRAW(145, 150, 145, 170, 3);
  DRAW(145, 50, 145, 30, 3);
  DRAW(145, 30, 125, 30, 3);
  DRAW(145, 170, 125, 170, 3);
  DRAW(80, 50, 120, 50, 3);
  DRAW(80, 150, 120, 150, 3);
  DRAW(160, 1, 160, 99, 2);
}

// The finish line comes first here: the wall from (160,30) down covers all but
// its rows 1..29.
void Turtles::KOLO4() {
  DRAW(160, 1, 160, 99, 2);
  DRAW(0, 0, 320, 0, 3);
  DRAW(0, 0, 0, 200, 3);
  DRAW(319, 0, 319, 200, 3);
  DRAW(319, 199, 0, 199, 3);
  DRAW(160, 30, 160, 100, 3);
  DRAW(160, 30, 30, 30, 3);
  DRAW(30, 30, 30, 170, 3);
  DRAW(30, 170, 290, 170, 3);
  DRAW(320, 140, 60, 140, 3);
  DRAW(60, 140, 60, 60, 3);
  DRAW(90, 110, 90, 30, 3);
  DRAW(120, 140, 120, 60, 3);
  DRAW(160, 100, 290, 100, 3);
  DRAW(320, 70, 190, 70, 3);
  DRAW(160, 40, 290, 40, 3);
  SETPOSITION(-5, 80);
}

}  // namespace turtles
