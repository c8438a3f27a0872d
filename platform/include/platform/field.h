// The 320x200, 4-colour turtle field.
#pragma once

namespace platform {

// These calls take no machine or turtle argument, so position, heading and pen belong to state
// held behind them, which one call leaves for the next.
void GRAPHCOLORMODE();
void HIRESCOLOR(int colour);
void HOME();
void PENUP();
void WRAP();
void SETPENCOLOR(int colour);
void SETPOSITION(int x, int y);
void SHOWTURTLE();
void TURTLEDELAY(int ms);
void SETHEADING(int heading);
void TURNLEFT(int angle);
void TURNRIGHT(int angle);
void FORWD(int distance);
void BACK(int distance);
int XCOR();
int YCOR();
int GETDOTCOLOR(int x, int y);
void DRAW(int x1, int y1, int x2, int y2, int colour);

}  // namespace platform
