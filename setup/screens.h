// The buttons of both screens and the test of the pointer against them.
#pragma once

namespace setup_program {

// Every button spans x 250..420; only its top and bottom differ.
struct Box {
  int top, bottom;
};

inline constexpr int kBoxLeft = 250, kBoxRight = 420;
inline constexpr Box kConfig{200, 260}, kQuit{300, 360};

// Whether the pointer lies strictly inside the box: a click on the edge lines
// counts for nothing. Each coordinate is read afresh from the driver.
bool pointer_inside(const Box& box);

}  // namespace setup_program
