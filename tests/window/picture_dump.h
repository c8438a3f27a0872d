// The window tests' look at the picture a full compose gives, through the
// observer of the programs they build for it (turtles_watched_programs): with
// PLATFORM_PICTURE_DUMP=FILE in the environment, once FILE.request appears,
// holding the window's drawable size "WIDTH HEIGHT", the next frame the
// window presents is a whole one; as it is presented, the machine's picture
// composed whole and scaled to that size by the display's rules is written to
// FILE as a PPM image, FILE.request is removed and the process stops itself,
// so that the window can be read as it was presented, until it is continued.
#pragma once

#include "platform/observer.h"

namespace window_tests {

// The observer, for the programs' main().
platform::Observer* picture_dump();

}  // namespace window_tests
