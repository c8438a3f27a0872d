// The text screen: 80x25 cells of character and colour on the monitor in text
// mode; what is written also goes to standard output byte for byte.
#pragma once

#include <string_view>

namespace platform {

void WRITE(std::string_view text);
void WRITELN(std::string_view text = {});
void TEXTCOLOR(int colour);
void TEXTBACKGROUND(int colour);
void CLRSCR();

}  // namespace platform
