// Start-up and closing: the checks for the mouse and the graphics screen, and
// the way back to the text screen.
#include "mouse2/mouse2.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "screens.h"
#include "setup_program.h"

namespace setup_program {

using namespace platform;

void Setup::main() {
  if (!mouse2::MOUSEISPRESENT()) {
    WRITELN();
    WRITELN();
    WRITELN("Neni instalovane mys!!");
    exit_program(1);
  }
  GD = DETECT;
  if (INITGRAPH(GD, GM, "") != GROK) {
    WRITELN();
    WRITELN();
    WRITELN("Chyba pri instalaci grafiky. zrejme chybi soubor \"egavga.bgi\" ");
    exit_program(1);
  }
  first_screen();
  // The button is read afresh: a click on Config that is already released
  // by now ends the program like Quit.
  if (mouse2::LBPRESSED() && pointer_inside(kConfig)) second_screen();
  closing();
}

// The pointer stays as it is: the text mode takes it away.
void Setup::closing() {
  CLOSEGRAPH();
  TEXTCOLOR(LIGHTGRAY);
  TEXTBACKGROUND(BLACK);
  CLRSCR();
  exit_program(0);
}

}  // namespace setup_program
