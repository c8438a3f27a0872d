// The picture the monitor shows, composed whole: for a test, or a host's test
// hook, that needs all of it at once.
#pragma once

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
// What the text screen holds, and whether the monitor shows it with a text on it.
const TextCells& text(const Machine& m);
bool text_shown(const Machine& m);

}  // namespace platform::picture
