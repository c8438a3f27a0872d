// The picture the monitor shows, composed whole: for a screenshot, a test, or a
// host's test hook, that needs all of it at once.
#pragma once

#include "platform/display.h"
#include "platform/types.h"

namespace platform {
class Machine;
}

namespace platform::picture {

// What the monitor shows.
Monitor monitor(const Machine& m);
// The size of the picture the monitor shows now, in its own pixels.
int width(const Machine& m);
int height(const Machine& m);
// The picture, pointer included.
Frame compose(const Machine& m);
// A screenshot of the monitor: what it shows, in the display's own pixels
// (the 640x480 screen, the 320x200 field, the 640x400 text screen), pointer
// included, and the shape of those pixels on the 4:3 monitor. Every host's
// screenshot is this one picture.
struct Still {
  Frame frame;
  display::PixelShape pixel;
};
Still still(const Machine& m);
// What the text screen holds, and whether the monitor shows it with a text on it.
const TextCells& text(const Machine& m);
bool text_shown(const Machine& m);

}  // namespace platform::picture
