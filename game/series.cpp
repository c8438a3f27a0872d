// The race series: one timed race per player, each after a get-ready screen,
// then the table of times, shown only when the last race ran all its laps.
#include "platform/series.h"

#include <string>
#include <vector>

#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "turtles.h"

namespace turtles {

using namespace platform;

namespace {

std::uint32_t hundredths(const CAS& t) { return ((t.H * 60u + t.M) * 60u + t.S) * 100u + t.S1; }

}  // namespace

void Turtles::draw_number(int x, int y, int value) {
  ST = std::to_string(value);
  OUTTEXTXY(x, y, ST);
}

void Turtles::race_series() {
  mouse2::HIDEPOINTER();
  Z = 0;
  do {
    drain_keyboard();
    ++Z;
    LOD();
    SETCOLOR(YELLOW);
    SETTEXTSTYLE(8, HORIZDIR, 4);
    OUTTEXTXY(100, 200, "Pripravi se hrac ");
    draw_number(450, 200, Z);
    race_ready(TR, KOL, Z);
    // The key is left for the race: it is the race's first input.
    wait_key();
    SETTIME(0, 0, 0, 0);
    race_started(TR, KOL, Z);
    PLAYGAME();
    GETTIME(H[Z].H, H[Z].M, H[Z].S, H[Z].S1);
    race_ended(hundredths(H[Z]), KOLA == KOL);
    reopen_graphics();
  } while (Z != HRAC);

  CLEARDEVICE();
  LOD();
  SETTEXTSTYLE(8, HORIZDIR, 4);
  SETBKCOLOR(BLUE);
  SETCOLOR(YELLOW);
  SETFILLSTYLE(SOLIDFILL, RED);
  BAR(190, 10, 430, 50);
  OUTTEXTXY(200, 10, "Casy hracu : ");
  if (KOLA != KOL) return;
  // One row per key press; the key that ends the table stays in the buffer.
  for (Z = 1; Z <= HRAC; ++Z) {
    const int y = 100 * Z;
    BAR(140, y, 540, y + 50);
    draw_number(150, y, H[Z].H);
    draw_number(250, y, H[Z].M);
    draw_number(350, y, H[Z].S);
    draw_number(450, y, H[Z].S1);
    drain_keyboard();
    wait_key();
  }
  std::vector<std::uint32_t> times;
  for (int player = 1; player <= HRAC; ++player) times.push_back(hundredths(H[player]));
  series_ended(TR, KOL, times);
}

}  // namespace turtles
