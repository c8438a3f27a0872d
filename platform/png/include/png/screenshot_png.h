// The screenshot as a PNG: the monitor's picture in its own pixels, its
// colours as a palette, and a pHYs chunk with the shape of its pixels where they
// are not square (the field's and the text screen's 5:6), so that a viewer shows
// it 4:3 as the monitor does. What the window saves on F12, and what the page's
// module can hand out as the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace platform {

// The PNG of a still; empty when it cannot be encoded.
std::vector<std::uint8_t> still_png(const picture::Still& still);
// The PNG of what the monitor shows now.
std::vector<std::uint8_t> screenshot_png(const Machine& m);

}  // namespace platform
