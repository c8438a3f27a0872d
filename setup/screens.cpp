// The two screens: their drawing, their click loops, and the writing of
// param.dat after a choice on the second screen.
#include "screens.h"

#include <array>
#include <span>

#include "mouse2/mouse2.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "setup_program.h"

namespace setup_program {

using namespace platform;

namespace {

constexpr unsigned char kEsc = 27;
constexpr int kFont8 = 8;  // the stroked font of lcom.chr
constexpr int kLeave = 20;

struct Label {
  const char* text;
  int x, y;
};

// A processor button, the value it puts in B and the digit param.dat gets.
struct Choice {
  Box box;
  std::int16_t value;
  char digit;
};

constexpr std::array<Box, 2> kFirstBoxes{kConfig, kQuit};
constexpr std::array<Label, 2> kFirstLabels{{{"Config", 280, 200}, {" Quit", 280, 300}}};

// In the order in which they are drawn and tested.
constexpr std::array<Choice, 3> kChoices{{
    {{200, 260}, 13, '4'},
    {{300, 360}, 15, '5'},
    {{100, 160}, 11, '3'},
}};
constexpr std::array<Box, 3> kSecondBoxes{kChoices[0].box, kChoices[1].box, kChoices[2].box};
constexpr std::array<Label, 3> kSecondLabels{
    {{" 386", 280, 100}, {" 486", 280, 200}, {"Pentium", 260, 300}}};

void draw_screen(std::span<const Box> boxes, std::span<const Label> labels) {
  SETBKCOLOR(BLACK);
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, LIGHTBLUE);
  BAR(0, 0, 640, 480);
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 2);
  SETCOLOR(RED);
  OUTTEXTXY(600, 450, "ZW");
  SETFILLSTYLE(SOLIDFILL, RED);
  SETTEXTSTYLE(kFont8, HORIZDIR, 4);
  for (const Box& b : boxes) BAR(kBoxLeft, b.top, kBoxRight, b.bottom);
  SETCOLOR(LIGHTRED);
  SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
  for (const Box& b : boxes) {
    LINE(kBoxLeft, b.top, kBoxRight, b.top);
    LINE(kBoxLeft, b.top, kBoxLeft, b.bottom);
  }
  // The dark edges go over the light ones where they meet.
  SETCOLOR(BLACK);
  SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
  for (const Box& b : boxes) {
    LINE(kBoxRight, b.bottom, kBoxRight, b.top);
    LINE(kBoxRight, b.bottom, kBoxLeft, b.bottom);
  }
  SETCOLOR(YELLOW);
  for (const Label& l : labels) OUTTEXTXY(l.x, l.y, l.text);
  mouse2::SHOWPOINTER();
}

}  // namespace

bool pointer_inside(const Box& box) {
  return mouse2::MOUX() > kBoxLeft && mouse2::MOUX() < kBoxRight && mouse2::MOUY() > box.top &&
         mouse2::MOUY() < box.bottom;
}

void Setup::draw_first_screen() { draw_screen(kFirstBoxes, kFirstLabels); }

void Setup::draw_second_screen() { draw_screen(kSecondBoxes, kSecondLabels); }

void Setup::take_key() {
  if (KEYPRESSED()) {
    C = READKEY();
    if (C == kEsc) A = kLeave;
  }
}

void Setup::first_screen() {
  draw_first_screen();
  do {
    take_key();
    if (mouse2::LBPRESSED()) {
      if (pointer_inside(kConfig)) A = kLeave;
      if (pointer_inside(kQuit)) A = kLeave;
    }
  } while (A != kLeave);
}

void Setup::second_screen() {
  mouse2::HIDEPOINTER();
  draw_second_screen();
  // The click that opened this screen lies over " 486": choices count only
  // once it is released.
  while (mouse2::LBPRESSED()) {
  }
  A = 10;
  do {
    take_key();
    if (mouse2::LBPRESSED()) {
      for (const Choice& c : kChoices) {
        if (pointer_inside(c.box)) {
          A = kLeave;
          B = c.value;
        }
      }
    }
  } while (A != kLeave);
  // Esc wins, even over a click in the same pass, and even when it was read on
  // the first screen.
  if (C == kEsc) return;
  write_param();
}

// Exactly one byte, the digit, with no line end. A failure ends the program
// with its error number.
void Setup::write_param() {
  char digit = 0;
  for (const Choice& c : kChoices) {
    if (c.value == B) digit = c.digit;
  }
  ASSIGN(F, "param.dat");
  REWRITE(F);
  WRITE(F, digit);
  CLOSE(F);
}

}  // namespace setup_program
