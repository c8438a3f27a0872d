// The intro's three underlines as the tests of the intro and the pacing bench
// look for them on the screen: each drawn pixel by pixel along its row, 3 ms
// a pixel.
#pragma once

namespace game_test {

struct Underline {
  int y, from, to, colour;  // the row, the first and the last column, the colour
};
inline constexpr Underline kIntroUnderlines[] = {
    {180, 100, 560, 12}, {280, 190, 490, 2}, {380, 220, 440, 14}};

}  // namespace game_test
