// Start-up and end: the settings' first values, the checks for the mouse, the
// graphics screen and param.dat, the speed profile; the credit line at the end.
#include <array>

#include "mouse2/mouse2.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "turtles.h"

namespace turtles {

using namespace platform;

namespace {

struct Profile {
  const char* line;  // the first line of param.dat, compared as a whole
  std::int16_t mdel, ndel, zv;
};

constexpr std::array<Profile, 3> kProfiles{{
    {"3", 30, 5, 1},
    {"4", 180, 50, 5},
    {"5", 280, 100, 7},
}};

}  // namespace

void Turtles::main() {
  KOL = 3;
  TR = 1;
  HRAC = 1;
  if (!mouse2::MOUSEISPRESENT()) {
    WRITE("Neni nainstalovala mys.");
    exit_program(2);
  }
  GD = DETECT;
  if (INITGRAPH(GD, GM, "") != GROK) {
    WRITE("Chyba pri instalaci grafiky. Asi chybi soubor egevga.bgi ");
    exit_program(1);
  }
  FINDFIRST("param.dat", ANYFILE, DI);
  if (DOSERROR() != 0) {
    CLOSEGRAPH();
    WRITE("Chybi soubor \"param.dat\"");
    exit_program(1);
  }
  read_profile();
  UVOD();
  menu_loop();
  CLOSEGRAPH();
  WRITELN(kClosingCredit);
  exit_program(0);
}

void Turtles::read_profile() {
  ASSIGN(F, "param.dat");
  RESET(F);
  READLN(F, ST);
  for (const Profile& p : kProfiles) {
    if (ST == p.line) {
      MDEL = p.mdel;
      NDEL = p.ndel;
      ZV = p.zv;
    }
  }
  CLOSE(F);
  DEL = NDEL;
}

// The graphics screen again after the turtle field, as at start-up but untested.
void Turtles::reopen_graphics() {
  GD = DETECT;
  INITGRAPH(GD, GM, "");
}

void Turtles::drain_keyboard() {
  while (KEYPRESSED()) C = READKEY();
}

void wait_key() {
  while (!KEYPRESSED()) {
  }
}

}  // namespace turtles
