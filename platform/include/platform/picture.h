// The picture the monitor shows, composed whole: for a host that needs all of
// it at once (the page's canvas, a test's dump) and for tests.
#pragma once

#include <cstdint>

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
enum class Format { rgb = 3, rgba = 4 };  // bytes a pixel; alpha is 255
// The picture, pointer included, into out: width() * height() pixels, row by row.
void compose(const Machine& m, std::uint8_t* out, Format format);
// The same as a frame of its own.
Frame compose(const Machine& m);
// What the text screen holds, and whether the monitor shows it with a text on it.
const TextCells& text(const Machine& m);
bool text_shown(const Machine& m);

}  // namespace platform::picture
